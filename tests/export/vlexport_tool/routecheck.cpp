/*
 * Reads a written route file line by line, following the current "With" section: structure and
 * texture lines go to TChecker, which records each defined index by kind and checks the named file
 * against the file list and the object library, and track lines are split into a position and
 * commands whose arguments, indexes, running rails and station-then-stop order are checked. Each
 * command first passes through ExpandRouteText, which expands $chr() calls before the arguments
 * are split at ";". PlanEndOf takes the destination and the main track's turn from a finished
 * export, and CheckRoute compares them with the curves it adds up. Definitions must come before
 * the track lines that use them, since Need only sees indexes recorded so far.
 */
#include "tests/export/vlexport_tool/routecheck.h"

#include "export/vlexport.h"
#include "model/vlconnection.h"
#include "model/vlhelpers.h"
#include "model/vlstation.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace {

// Keeps empty fields: "a,,b" gives three parts, and an empty string gives one empty part.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// True only when strtod consumes the whole trimmed text, so "12m" and blank text fail while "-3.5"
// or "1e2" pass.
bool IsNumber(const std::string& s)
{
    std::string t = Trim(s);
    if (t.empty())
        return false;
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    return end && *end == 0;
}

// Gathers problem sentences and the definitions seen so far; the file list is held by reference,
// so it must outlive the checker.
struct TChecker {
    std::vector<std::string> Problems;
    const TStrings& FileList;
    std::string Library;
    std::string Sub;
    // Upper-cased names of the file list, so a name is found in the list whatever its letter case.
    std::set<std::string> Listed;
    // Defined structure indexes by kind ("rail", "wallL", "pole", ...).
    std::map<std::string, std::set<int>> Defined;

    TChecker(const TStrings& fileList, const std::string& library, const std::string& sub)
        : FileList(fileList), Library(library), Sub(sub)
    {
        for (const auto& f : FileList)
            Listed.insert(AnsiUpperCase(f));
    }

    // Each problem reads as the reason, ": " and the line it was found on.
    void Problem(const std::string& what, const std::string& line) { Problems.push_back(what + ": " + line); }

    // The file list lookup ignores letter case, but the existence check uses the name as spelled,
    // under Library and without the sub-folder.
    void CheckLibraryFile(const std::string& relative, const std::string& line)
    {
        if (!Listed.count(AnsiUpperCase(relative)))
            Problem("file not in the file list", line);
        if (!FileExists(Library + "/" + ToNativePath(relative)))
            Problem("file not in the object library", line);
    }

    // Example: ".pole(0;3) Sub\poles\p.csv" gives kind "pole", args "0;3" cut to "3", records 3
    // under "pole" and checks "poles\p.csv". The index is recorded before the path is checked, so
    // a definition with a bad path still counts as defined for later uses.
    void Definition(const std::string& line)
    {
        // ".kind(i) Sub\path" or "texture.background(i) Sub\path"
        std::size_t open = line.find('('), close = line.find(')');
        // Takes the first "(" and the first ")"; a ")" before the "(" is unreadable too.
        if (open == std::string::npos || close == std::string::npos || close < open) {
            Problem("unreadable definition", line);
            return;
        }
        std::string kind = line.substr(0, open);
        // A texture line has no leading dot, so its kind stays "texture.background".
        if (!kind.empty() && kind[0] == '.')
            kind = kind.substr(1);
        std::string args = line.substr(open + 1, close - open - 1);
        if (kind == "pole") {
            // Only a prefix test: the arguments must start with exactly "0;".
            if (args.rfind("0;", 0) != 0) {
                Problem("pole definition not for 0 additional rails", line);
                return;
            }
            args = args.substr(2);
        }
        if (!IsNumber(args)) {
            Problem("definition index is no number", line);
            return;
        }
        // atoi truncates, so "2.7" passes IsNumber and records index 2.
        Defined[AnsiLowerCase(kind)].insert(std::atoi(args.c_str()));
        std::string path = Trim(line.substr(close + 1));
        std::string prefix = Sub + "\\";
        // The sub-folder prefix must match letter for letter, with a backslash after it.
        if (path.compare(0, prefix.size(), prefix) != 0) {
            Problem("path outside the sub-folder", line);
            return;
        }
        std::string relative = path.substr(prefix.size());
        // Rejects a path ending at the sub-folder, one ending in a separator, and one with a
        // doubled separator, which would be an empty folder name.
        if (relative.empty() || relative.back() == '\\' || relative.find("\\\\") != std::string::npos)
            Problem("definition names no file", line);
        else
            CheckLibraryFile(relative, line);
    }

    // Looking up a kind never defined adds an empty set for it and answers false.
    bool IsDefined(const std::string& kind, int index) { return Defined[AnsiLowerCase(kind)].count(index) != 0; }

    void Need(const std::string& kind, const std::string& arg, const std::string& line)
    {
        // A missing or non-numeric argument is reported the same way, e.g. "undefined rail index "
        // for an empty one.
        if (!IsNumber(arg) || !IsDefined(kind, std::atoi(arg.c_str())))
            Problem("undefined " + kind + " index " + arg, line);
    }
};

} // namespace

// Example of the first block: positions 5, 10, 20, 25, 30 move first on while the next piece lies
// before 25, stopping at the piece at 20, whose heading starts the count. Each later piece adds
// the signed step between headings, positive for a heading that falls, i.e. a right turn with Y
// up.
TPlanEnd PlanEndOf(const TVLExport_Mod& writer)
{
    TPlanEnd end;
    if (writer.DestStation) {
        // A ";" cannot pass the simulator's argument split: it is written as ",".
        end.Destination = Trim(writer.DestStation->Name);
        // Only ";" is replaced; the rest of the trimmed name is kept as it is.
        std::replace(end.Destination.begin(), end.Destination.end(), ';', ',');
    }
    // The main track's pieces are those the writer gave a position: the
    // first block's curve is straight, so its heading is its last piece's.
    std::vector<const TVLConnection*> main;
    for (const TVLConnection* c : writer.Route)
        if (c->ExportPosition > 0)
            main.push_back(c);
    // stable_sort keeps pieces with equal positions in the order of the writer's route.
    std::stable_sort(main.begin(), main.end(), [](const TVLConnection* x, const TVLConnection* y) {
        return x->ExportPosition < y->ExportPosition;
    });
    std::size_t first = 0;
    while (first + 1 < main.size() && main[first + 1]->ExportPosition < 25)
        ++first;
    // Heading in degrees of the straight line from the piece's start to its end, from atan2, so in
    // -180..180.
    auto heading = [](const TVLConnection* c) {
        return std::atan2(c->EndPosition().Y - c->StartPosition().Y, c->EndPosition().X - c->StartPosition().X) *
               180 / 3.14159265358979323846;
    };
    // A piece of a short curved track that runs back against the pieces on
    // either side of it, in the loop of its curve, is taken the way they go.
    double turn = 0, along = main.empty() ? 0 : heading(main[first]);
    std::map<double, double> turnOf; // by the position of each piece
    for (std::size_t i = first + 1; i < main.size(); ++i) {
        double h = heading(main[i]);
        // Flips a piece of kind 1 only when it points more than 90 degrees away both from the
        // heading so far and from the next piece; the last piece is never flipped, as it has no
        // next.
        if (main[i]->TrackKind == 1 && std::fabs(std::remainder(along - h, 360)) > 90 && i + 1 < main.size() &&
            std::fabs(std::remainder(h - heading(main[i + 1]), 360)) > 90)
            h += 180;
        // remainder keeps each step in -180..180, so a step from 170 to -170 degrees counts as 20
        // degrees to the left, not 340 to the right.
        turn += std::remainder(along - h, 360);
        along = h;
        turnOf[main[i]->ExportPosition] = turn;
    }
    // Only exact multiples of 25 that have a piece at p - 5 get an entry, pairing the turn at that
    // piece with the turn at p.
    for (const auto& [p, t] : turnOf)
        if (std::fmod(p, 25) == 0 && turnOf.count(p - 5))
            end.TurnAtBlock[p] = {turnOf[p - 5], t};
    // Turn is set even when there are no pieces past the first block, and is then 0.
    end.Turn = turn;
    return end;
}

// Example "a$chr(65)b": "b", ")", "5", "6", "(", "r", "h", "c" are pushed, then the "$" finds
// "chr", open at the "(" and close at the ")", reads 65, cuts rest back to "b" and pushes "A";
// after "a" the reversed result is "aAb".
std::string ExpandRouteText(const std::string& text, std::string* unsupported)
{
    // From the last "$" to the first: what a call yields is not read again. A
    // "$" before a path separator is left alone; one before no "(" is an error.
    // The text after the "$" in hand is kept reversed, its first character
    // last, with the place of the nearest bracket or separator and of the
    // nearest ")" at or after each character: each character is then taken
    // in and looked at a bounded number of times, however long the text.
    std::string rest;
    // opener[k] is the largest index up to k holding "(", "/" or "\", and closer[k] the largest
    // holding ")", i.e. the nearest ones at or after that character in text order.
    std::vector<long> opener, closer; // -1 where there is none
    auto push = [&](char c) {
        long at = static_cast<long>(rest.size());
        opener.push_back(c == '(' || c == '/' || c == '\\' ? at : (at ? opener.back() : -1));
        closer.push_back(c == ')' ? at : (at ? closer.back() : -1));
        rest.push_back(c);
    };
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    for (std::size_t j = text.size(); j-- > 0;) {
        const long top = static_cast<long>(rest.size()) - 1;
        const long open = top >= 0 ? opener[top] : -1;
        // A "$" whose nearest bracket or separator is a "/" or "\" is kept as text; one with none
        // at all falls through and is reported.
        if (text[j] != '$' || (open >= 0 && rest[open] != '(')) {
            push(text[j]);
            continue;
        }
        // "$chr" and blanks up to the bracket, then blanks, a whole number
        // 1..127 and blanks up to the ")".
        bool chr = top >= 2 && SameText(std::string{'$', rest[top], rest[top - 1], rest[top - 2]}, "$chr") &&
                   open >= 0;
        // Only blanks may stand between "$chr" and its "(".
        for (long i = top - 3; chr && i > open; --i)
            chr = isBlank(rest[i]);
        const long close = open >= 0 ? closer[open] : -1;
        int code = -1;
        if (chr && close >= 0) {
            long i = open - 1;
            while (i > close && isBlank(rest[i]))
                --i;
            // A single "+" before the digits is allowed.
            if (i > close && rest[i] == '+')
                --i;
            int value = 0, digits = 0;
            // Reading stops once the value reaches 128, so a long digit run can neither overflow
            // nor pass: "1000" ends as 1000 and "12345" leaves digits unread before the ")".
            for (; i > close && rest[i] >= '0' && rest[i] <= '9' && value < 128; --i, ++digits)
                value = value * 10 + (rest[i] - '0');
            while (i > close && isBlank(rest[i]))
                --i;
            if (i == close && digits > 0)
                code = value;
        }
        // $chr(0) and values from 128 up are reported like any other call.
        if (code > 0 && code < 128) {
            // Cutting rest to close drops the ")" and everything before it in text order up to the
            // "$"; entries left only point at lower indexes, so they stay valid.
            rest.resize(static_cast<std::size_t>(close));
            opener.resize(rest.size());
            closer.resize(rest.size());
            push(static_cast<char>(code));
            continue;
        }
        // Only the first call found is recorded, which with the backwards scan is the rightmost
        // one; the text runs from the "$" up to, not including, its bracket or separator, e.g.
        // "$rnd" for "$rnd(1;2)", or the whole rest when there is none.
        if (unsupported && unsupported->empty()) {
            *unsupported = "$";
            for (long i = top; i > open; --i)
                *unsupported += rest[i];
        }
        // A call not expanded keeps its "$", so the text stays as it was.
        push('$');
    }
    return std::string(rest.rbegin(), rest.rend());
}

std::vector<std::string> CheckRoute(const TStrings& route, const TStrings& fileList, const std::string& libraryFolder,
                                    const std::string& subDir, double beyond, const TPlanEnd& plan)
{
    TChecker c(fileList, libraryFolder, subDir);
    // Every listed file must exist, whether or not a line names it.
    for (const auto& f : fileList)
        if (!FileExists(libraryFolder + "/" + ToNativePath(f)))
            c.Problem("listed file not in the object library", f);

    std::string section;
    // Rail 0 runs from the start.
    std::set<int> activeRails = {0};
    std::set<int> polesRunning;
    std::map<int, double> railStart;
    double lastPosition = 0;
    bool stationOpen = false;
    double stationPosition = 0;
    bool seenStation = false;
    // -1 stands for no stop and no rail type seen yet.
    double lastStop = -1, lastBlock = -1;
    std::string lastStation;
    // Radians turned to the right up to the last curve, and that curve.
    double turned = 0, curveAt = 0, radius = 0;

    for (const auto& raw : route) {
        std::string line = Trim(raw);
        if (line.empty() || line[0] == ';')
            continue;
        std::string lower = AnsiLowerCase(line);
        // Section names are compared lower-cased, e.g. "With Track" gives "track".
        if (lower.rfind("with ", 0) == 0) {
            section = lower.substr(5);
            continue;
        }
        if (section == "structure" || section == "texture") {
            c.Definition(line);
            continue;
        }
        // Lines of any other section are skipped unchecked.
        if (section != "track")
            continue;

        // "P, .cmd args[ , .cmd args]"
        std::vector<std::string> exprs = Split(line, ',');
        if (exprs.size() < 2 || !IsNumber(exprs[0])) {
            c.Problem("track line without a position", line);
            continue;
        }
        double p = std::strtod(Trim(exprs[0]).c_str(), nullptr);
        if (p < 0)
            c.Problem("negative position", line);
        // Equal positions are allowed; only going back is a problem.
        if (p < lastPosition)
            c.Problem("position out of order", line);
        lastPosition = p;
        for (std::size_t e = 1; e < exprs.size(); ++e) {
            std::string expr = Trim(exprs[e]);
            if (!expr.empty() && expr[0] == ';')
                continue; // a comment
            std::string unsupported;
            expr = ExpandRouteText(expr, &unsupported);
            if (!unsupported.empty())
                c.Problem("unsupported directive " + unsupported, line);
            if (expr.empty() || expr[0] != '.') {
                c.Problem("expression is no command", line);
                continue;
            }
            std::size_t blank = expr.find(' ');
            // The command is the lower-cased text between the "." and the first blank; the
            // arguments are all the text after that blank.
            std::string cmd = AnsiLowerCase(expr.substr(1, blank == std::string::npos ? std::string::npos : blank - 1));
            std::string argText = blank == std::string::npos ? std::string() : expr.substr(blank + 1);
            std::vector<std::string> a = Split(argText, ';');
            // Gives -1 for a missing or non-numeric rail argument, which needActive then reports
            // as rail -1.
            auto rail = [&](std::size_t i) { return i < a.size() && IsNumber(a[i]) ? std::atoi(a[i].c_str()) : -1; };
            auto needActive = [&](int r) {
                if (!activeRails.count(r))
                    c.Problem("rail " + std::to_string(r) + " not running here", line);
            };
            if (cmd == "railtype") {
                // Only rail type commands mark the start of a block, so the last one decides where
                // the track ends.
                lastBlock = p;
                if (rail(0) != 0)
                    c.Problem("rail type for a secondary rail", line);
                c.Need("rail", a.size() > 1 ? a[1] : "", line);
            } else if (cmd == "height" || cmd == "adhesion" || cmd == "change") {
                if (a.size() != 1 || !IsNumber(a[0]))
                    c.Problem("bad argument", line);
            } else if (cmd == "curve") {
                if (a.size() != 2 || !IsNumber(a[0]) || !IsNumber(a[1]))
                    c.Problem("bad curve", line);
                // Closes the previous curve at p: radius 500 from 100 to 200 adds 100 / 500 = 0.2
                // rad, about 11.46 degrees; a negative radius subtracts.
                if (radius != 0)
                    turned += (p - curveAt) / radius;
                curveAt = p;
                radius = std::strtod(a[0].c_str(), nullptr);
            } else if (cmd == "limit") {
                if (a.size() != 3 || !IsNumber(a[0]) || std::atoi(a[0].c_str()) <= 0)
                    c.Problem("bad limit", line);
            } else if (cmd == "fog") {
                if (a.size() != 5)
                    c.Problem("bad fog", line);
            } else if (cmd == "back") {
                c.Need("texture.background", argText, line);
            } else if (cmd == "ground") {
                c.Need("ground", argText, line);
            } else if (cmd == "freeobj") {
                needActive(rail(0));
                c.Need("freeobj", a.size() > 1 ? a[1] : "", line);
                if (a.size() != 5)
                    c.Problem("bad free object", line);
            } else if (cmd == "form") {
                needActive(rail(0));
                // The side must be exactly "L" or "R", in capitals.
                if (a.size() != 4 || (a[1] != "L" && a[1] != "R"))
                    c.Problem("bad form", line);
                else {
                    // A roof index of 0 is not looked up.
                    if (std::atoi(a[2].c_str()) != 0)
                        c.Need("roofr", a[2], line);
                    c.Need("formr", a[3], line);
                }
            } else if (cmd == "pole") {
                needActive(rail(0));
                if (a.size() != 5)
                    c.Problem("bad pole", line);
                else
                    c.Need("pole", a[4], line);
            } else if (cmd == "wall" || cmd == "dike") {
                needActive(rail(0));
                if (a.size() != 3)
                    c.Problem("bad " + cmd, line);
                else
                    c.Need(cmd + (std::atoi(a[1].c_str()) < 0 ? "L" : "R"), a[2], line);
            } else if (cmd == "wallend" || cmd == "dikeend" || cmd == "poleend") {
                needActive(rail(0));
            } else if (cmd == "rail") {
                int r = rail(0);
                if (r < 1 || r > 15)
                    c.Problem("secondary rail outside 1..15", line);
                // A fifth argument is the rail's cant: the simulator lets
                // only the literal "id=0" pass.
                if (a.size() < 4 || a.size() > 5 || (a.size() == 5 && Trim(a[4]) != "id=0"))
                    c.Problem("bad rail", line);
                else
                    c.Need("rail", Trim(a[3]), line);
                // The rail is marked running even when its line had problems, so its rail end is
                // not reported as well.
                activeRails.insert(r);
            } else if (cmd == "railend") {
                int r = rail(0);
                if (r < 1 || r > 15)
                    c.Problem("rail end outside 1..15", line);
                if (!activeRails.count(r))
                    c.Problem("rail end of a rail not running", line);
                activeRails.erase(r);
                polesRunning.erase(r);
            } else if (cmd == "sta") {
                if (stationOpen)
                    c.Problem("station without a stop", line);
                if (a.size() != 10)
                    c.Problem("bad station", line);
                else {
                    // Example "10.3045": h is 10, m is round(30.45) = 30, four decimals, so it
                    // passes; "10.75" gives m 75 and is reported. Only the hours and minutes are
                    // tested.
                    for (int t = 1; t <= 2; ++t) {
                        double v = std::strtod(a[t].c_str(), nullptr);
                        double h = std::floor(v);
                        double m = std::round((v - h) * 100);
                        // Hours may run past 24; the loader reads at most
                        // four decimals (h.mmss).
                        std::size_t dot = a[t].find('.');
                        if (!IsNumber(a[t]) || h < 0 || m >= 60 ||
                            (dot != std::string::npos && a[t].size() - dot - 1 > 4))
                            c.Problem("bad station time", line);
                    }
                }
                // The route's heading here against the plan's, which lies
                // between the pieces that end and begin here.
                auto block = plan.TurnAtBlock.find(p);
                if (block != plan.TurnAtBlock.end()) {
                    // The turn up to the last curve plus the part of the current curve up to p, in
                    // degrees.
                    const double route = (turned + (radius != 0 ? (p - curveAt) / radius : 0)) * 180 /
                                         3.14159265358979323846;
                    const auto [before, after] = block->second;
                    // Zero inside the plan's range, else the distance to its nearer end: before
                    // 10, after 12 and route 13 give 1, which is reported.
                    const double off =
                        std::max({0.0, std::min(before, after) - route, route - std::max(before, after)});
                    if (off > 0.5)
                        c.Problem("the route's heading is " + FloatToStrDot(off) + " degrees off the plan's", line);
                }
                stationOpen = true;
                seenStation = true;
                lastStation = Trim(a[0]);
                stationPosition = p;
            } else if (cmd == "stop") {
                // seenStation being false covers a stop before any station at all.
                if (!seenStation || p < stationPosition)
                    c.Problem("stop before its station", line);
                if (!stationOpen)
                    c.Problem("second stop of one station", line);
                stationOpen = false;
                lastStop = p;
            } else if (cmd == "announce") {
                // An announce path must start with "..\object\", the sub-folder and "\"; the rest
                // is checked as a library file.
                std::string prefix = "..\\object\\" + subDir + "\\";
                if (argText.compare(0, prefix.size(), prefix) != 0)
                    c.Problem("announce outside the sub-folder", line);
                else
                    c.CheckLibraryFile(argText.substr(prefix.size()), line);
            } else {
                c.Problem("unknown command", line);
            }
        }
    }
    if (stationOpen)
        c.Problems.push_back("last station has no stop");
    // The last station's trimmed name must match the destination exactly.
    if (!plan.Destination.empty() && lastStation != plan.Destination)
        c.Problems.push_back("station \"" + lastStation + "\" written beyond the destination \"" + plan.Destination +
                             "\"");
    // The last curve runs on to the end of the last block.
    if (radius != 0)
        turned += (lastBlock + 25 - curveAt) / radius;
    const double degrees = turned * 180 / 3.14159265358979323846;
    // Only compared when the plan gives a turn.
    if (plan.Turn && std::fabs(degrees - *plan.Turn) > 0.5)
        c.Problems.push_back("the route turns " + FloatToStrDot(degrees) + " degrees by its end, the plan " +
                             FloatToStrDot(*plan.Turn));
    // The last block runs 25 m on from its start.
    if (beyond > 0 && lastStop >= 0 && lastBlock + 25 < lastStop + beyond - 25)
        c.Problems.push_back("track ends " + FloatToStrDot(lastBlock + 25 - lastStop) + " m after the last stop, not " +
                             FloatToStrDot(beyond) + " m");
    // Every secondary rail still running here lacked its rail end.
    for (int r : activeRails)
        if (r != 0)
            c.Problems.push_back("rail " + std::to_string(r) + " never ends");
    return c.Problems;
}
