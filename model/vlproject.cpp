/*
 * Holds a whole project and moves it to and from its line-based file of name=value entries: header
 * fields first, then numbered records for points, connections, route definitions, stations and
 * scenery objects. LoadFromFile checks the raw bytes, and LoadFromLines rejects damaged records
 * before building anything. The file is read into a separate project that replaces the current one
 * by Swap only on success, so a failed load leaves the open project as it was. Connections are
 * built against the points already read. Routes and stations name tracks by Id, so the edit
 * methods keep their entries in step when tracks are added or deleted.
 */
#include "model/vlproject.h"

#include "model/currentsituation.h"
#include "model/vlhelpers.h"
#include "platform/paths.h"
#include "platform/textlines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

// Line breaks of any kind in a stored text become "[crlf]", since every
// entry of the project file must stay on one line.
std::string EncodeLineBreaks(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    // A CR LF pair, a lone CR and a lone LF each become one marker: "a\r\nb\nc" gives
    // "a[crlf]b[crlf]c".
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            out += "[crlf]";
        } else if (s[i] == '\n') {
            out += "[crlf]";
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string DecodeLineBreaks(std::string_view s)
{
    static constexpr std::string_view marker = "[crlf]";
    std::string out;
    out.reserve(s.size());
    std::size_t start = 0;
    // Every marker comes back as CR LF, so a text that held lone LF breaks reads back with CR LF.
    for (;;) {
        std::size_t pos = s.find(marker, start);
        if (pos == std::string_view::npos) {
            out.append(s.substr(start));
            return out;
        }
        out.append(s.substr(start, pos - start));
        out += "\r\n";
        start = pos + marker.size();
    }
}

// First line of each name, letter case ignored, for the many keyed lookups a
// large file needs.
class TKeyIndex {
public:
    // Keyed on the upper-cased text before the first '=', so lookups ignore letter case, and
    // emplace keeps the first line of a repeated name. Only a reference to the lines is kept, so
    // they must outlive the index.
    explicit TKeyIndex(const TStrings& lines) : FLines(lines)
    {
        FFirst.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto eq = lines[i].find('=');
            if (eq != std::string::npos)
                FFirst.emplace(AnsiUpperCase(std::string_view(lines[i]).substr(0, eq)), i);
        }
    }
    bool Empty() const { return FFirst.empty(); }
    std::string Value(std::string_view name) const
    {
        const std::size_t line = Line(name);
        // A missing name gives an empty text, which the loader treats like an absent entry.
        return line == std::string::npos ? std::string() : ValueOfLine(FLines[line]);
    }
    // The index of the line that gives the value; npos when none does.
    std::size_t Line(std::string_view name) const
    {
        auto it = FFirst.find(AnsiUpperCase(name));
        return it == FFirst.end() ? std::string::npos : it->second;
    }

private:
    const TStrings& FLines;
    std::unordered_map<std::string, std::size_t> FFirst;
};

void AddLine(TStrings& lines, std::string_view name, std::string_view value)
{
    // An empty value writes no line at all, so blank texts such as an unset author are left out of
    // the file and read back as empty.
    if (value.empty())
        return;
    std::string l;
    l.reserve(name.size() + 1 + value.size());
    l.append(name);
    l += '=';
    l.append(value);
    lines.push_back(std::move(l));
}

} // namespace

TVLProject::TVLProject()
{
    // A fresh project starts with one default object entry; loading a file replaces the list with
    // the file's own.
    DefaultObjects.push_back("stopsign=signs\\ne5.b3d");
}

TVLProject::~TVLProject() = default;

void TVLProject::ClearTrack()
{
    // Connections first: they refer to the points.
    Connections.Clear();
    Points.Clear();
}

void TVLProject::Swap(TVLProject& other) noexcept
{
    // Swaps every saved field and the load warnings; each list swap also counts as a plan change.
    // LoadError is not among the swapped fields.
    std::swap(ProjectName, other.ProjectName);
    std::swap(Author, other.Author);
    std::swap(AuthorEmailAddress, other.AuthorEmailAddress);
    std::swap(Description, other.Description);
    std::swap(Credits, other.Credits);
    std::swap(HomepageUrl, other.HomepageUrl);
    std::swap(FileName, other.FileName);
    std::swap(Gauge, other.Gauge);
    FreeObjects.Swap(other.FreeObjects);
    RouteDefinitions.Swap(other.RouteDefinitions);
    Stations.Swap(other.Stations);
    Points.Swap(other.Points);
    Connections.Swap(other.Connections);
    std::swap(RouteFilesDir, other.RouteFilesDir);
    std::swap(RouteFilesSubDir, other.RouteFilesSubDir);
    std::swap(BackgroundMapFileName, other.BackgroundMapFileName);
    std::swap(LogoPath, other.LogoPath);
    std::swap(DefaultObjects, other.DefaultObjects);
    std::swap(BackgroundMapScale, other.BackgroundMapScale);
    std::swap(DeveloperId, other.DeveloperId);
    std::swap(NextTrackId, other.NextTrackId);
    std::swap(DroppedLines, other.DroppedLines);
    std::swap(DroppedTrackIds, other.DroppedTrackIds);
    std::swap(LeftOutLines, other.LeftOutLines);
}

// ---------------------------------------------------------------------------
// Project file

TStrings TVLProject::SaveToLines() const
{
    TStrings lines;
    // This is a capacity estimate only: one line per record, three per route definition, and room
    // for the header.
    lines.reserve(static_cast<std::size_t>(Points.Count() + Connections.Count() + FreeObjects.Count() +
                                           Stations.Count() + 3 * RouteDefinitions.Count() + 20));
    AddLine(lines, "projectname", ProjectName);
    AddLine(lines, "author", Author);
    AddLine(lines, "authoremailaddress", AuthorEmailAddress);
    AddLine(lines, "description", EncodeLineBreaks(Description));
    AddLine(lines, "credits", EncodeLineBreaks(Credits));
    AddLine(lines, "homepageurl", HomepageUrl);
    AddLine(lines, "gauge", std::to_string(Gauge));
    AddLine(lines, "developerid", std::to_string(DeveloperId));
    AddLine(lines, "nexttrackid", std::to_string(NextTrackId));
    // These names are written in a different letter case from the others, which does not matter
    // because loading looks names up with case ignored.
    AddLine(lines, "Routefilesdir", RouteFilesDir);
    AddLine(lines, "Routefilessubdir", RouteFilesSubDir);
    AddLine(lines, "LogoPath", LogoPath);
    AddLine(lines, "BackgroundMapfilename", BackgroundMapFileName);
    AddLine(lines, "BackgroundMapScale", std::to_string(BackgroundMapScale));
    AddLine(lines, "defaultobjects", ListToCommaText(DefaultObjects));
    // Records are numbered from 1 in list order on every save, so the numbers in the file are
    // positions, not Ids; the loader's keyed loops rely on this unbroken numbering.
    int i = 0;
    for (const TVLPoint* p : Points)
        AddLine(lines, "point" + std::to_string(++i), p->SaveToString());
    i = 0;
    for (const TVLConnection* c : Connections)
        AddLine(lines, "conn" + std::to_string(++i), c->SaveToString());
    i = 0;
    for (const TVLRouteDefinition* r : RouteDefinitions) {
        // Each definition takes three lines: routedefinitionN followed by id, then by name, then
        // the bare key holding the track list as comma text.
        std::string key = "routedefinition" + std::to_string(++i);
        AddLine(lines, key + "id", std::to_string(r->Id));
        AddLine(lines, key + "name", r->Name);
        AddLine(lines, key, ListToCommaText(r->Lines()));
    }
    i = 0;
    for (const TVLStation* s : Stations)
        AddLine(lines, "station" + std::to_string(++i), s->SaveToString());
    i = 0;
    for (const TVLObject* o : FreeObjects)
        AddLine(lines, "freeobject" + std::to_string(++i), o->SaveToString());
    return lines;
}

bool TVLProject::SaveToFile(const std::string& fileName) const
{
    try {
        // An empty argument saves to the project's own FileName; when both are empty, nothing is
        // written.
        std::string path = fileName.empty() ? FileName : fileName;
        if (path.empty())
            return false;
        // Any exception while saving turns into a false result.
        return SaveLines(ResolvePathCase(path), SaveToLines());
    } catch (...) {
        return false;
    }
}

namespace {

// Fields of a record's value, commas inside double quotes not counting; -1
// when a quote is left open.
int CountRecordFields(std::string_view value)
{
    int fields = 1;
    bool quoted = false;
    // Each quote toggles a state in which commas do not split: "a,b",1 counts 2 fields.
    for (char c : value) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++fields;
    }
    // -1 is below every minimum FindCutRecord uses, so an open quote always marks the record as
    // cut.
    return quoted ? -1 : fields;
}

// The first record line (1-based) cut short, and its kind; 0 when none is.
// Shorter connection lines (from three fields on) are read on purpose.
int FindCutRecord(const TStrings& lines, std::string& kind)
{
    // The minimum field count for each record kind: stations need only one, and connection lines
    // count as complete from three fields.
    static const std::pair<const char*, int> kinds[] = {{"freeobject", 6}, {"station", 1}, {"point", 3}, {"conn", 3}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        for (const auto& [name, minimum] : kinds) {
            const std::size_t n = std::strlen(name);
            // Only a kind's name in this exact letter case, followed at once by a digit, is
            // checked.
            if (l.compare(0, n, name) != 0 || l.size() == n || !std::isdigit(static_cast<unsigned char>(l[n])))
                continue;
            std::size_t eq = l.find('=');
            std::size_t digits = n;
            while (digits < l.size() && std::isdigit(static_cast<unsigned char>(l[digits])))
                ++digits;
            // The number must run straight up to the '=', so "point3=..." is checked and
            // "point3x=..." is not.
            if (eq != digits)
                continue;
            const int fields = CountRecordFields(std::string_view(l).substr(eq + 1));
            if (fields < minimum) {
                kind = name;
                return static_cast<int>(i) + 1;
            }
            // A line that matched one kind is not tried against the others.
            break;
        }
    }
    return 0;
}

} // namespace

namespace {

// A name of the file's records: "point", "conn", "station", "freeobject"
// or "routedefinition" with a number ("routedefinition3id" too), in any
// letter case.
bool IsRecordName(std::string_view name)
{
    // Letter case is ignored here, unlike in FindCutRecord and in the point and connection scans.
    const std::string lower = AnsiLowerCase(name);
    for (std::string_view kind : {"point", "conn", "station", "freeobject", "routedefinition"}) {
        if (lower.compare(0, kind.size(), kind) != 0)
            continue;
        std::string_view rest = std::string_view(lower).substr(kind.size());
        std::size_t digits = 0;
        while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])))
            ++digits;
        rest.remove_prefix(digits);
        // Returns on the first kind that is a prefix: "point12" and "routedefinition3name" are
        // records, while "point" and "points1" are not.
        return digits > 0 && (rest.empty() || (kind == "routedefinition" && (rest == "id" || rest == "name")));
    }
    return false;
}

} // namespace

bool TVLProject::LoadFromLines(const TStrings& lines)
{
    // Only points and connections are cleared; the other lists are filled by appending, and
    // LoadFromFile starts them from a new, separate project.
    ClearTrack();
    DroppedLines = 0;
    DroppedTrackIds.clear();
    LeftOutLines.clear();
    // The lines that gave the project something; a record line that did
    // not is named afterwards, since saving would drop it.
    std::vector<bool> used(lines.size());
    // Keyed lookups give npos for a missing line; the bounds check lets those results be passed in
    // as they come.
    auto use = [&used](std::size_t line) {
        if (line < used.size())
            used[line] = true;
    };
    LoadError.clear();
    std::string kind;
    // Cut records are looked for before anything is read, so a file holding one adds nothing to
    // the project.
    if (int line = FindCutRecord(lines, kind)) {
        LoadError = "line " + std::to_string(line) + " holds a " + kind + " record that is cut short";
        return false;
    }
    TKeyIndex keys(lines);
    // Not one name=value line: this is no project file.
    if (keys.Empty())
        return false;

    ProjectName = keys.Value("projectname");
    Author = keys.Value("author");
    AuthorEmailAddress = keys.Value("authoremailaddress");
    LogoPath = keys.Value("logopath");
    HomepageUrl = keys.Value("homepageurl");
    RouteFilesDir = keys.Value("routefilesdir");
    RouteFilesSubDir = keys.Value("routefilessubdir");
    BackgroundMapFileName = keys.Value("BackgroundMapfilename");
    // StrToIntDef gives the default both when a name is missing and when its value is not a whole
    // number: a file without a gauge line gets 1435.
    Gauge = StrToIntDef(keys.Value("gauge"), 1435);
    DeveloperId = StrToIntDef(keys.Value("developerid"), 0);
    NextTrackId = StrToIntDef(keys.Value("nexttrackid"), 1);
    BackgroundMapScale = StrToIntDef(keys.Value("BackgroundMapScale"), 1);
    Description = DecodeLineBreaks(keys.Value("description"));
    Credits = DecodeLineBreaks(keys.Value("credits"));
    // A missing entry gives an empty list, replacing the constructor's default entry.
    DefaultObjects = CommaTextToList(keys.Value("defaultobjects"));

    // A position or height that cannot be read would be taken as 0 and fold
    // the plan onto the origin: such a file is damaged.
    auto unreadable = [&](std::size_t line, const std::string& value, int field, const char* what) {
        // Returns true, with LoadError naming the 1-based line, when the field cannot be read;
        // ReadFloatDot also refuses values beyond a double's range.
        double v = 0;
        if (ReadFloatDot(GetToken(value, ",", field), v))
            return false;
        LoadError = "line " + std::to_string(line + 1) + " holds a " + what + " that cannot be read";
        return true;
    };
    // Points are found by scanning every line that starts with "point" (letter case counts), not
    // by keyed numbers, so gaps or repeats in their numbering are still read. Fields 2 and 3 are X
    // and Y.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, 5, "point") != 0)
            continue;
        std::string value = ValueOfLine(lines[i]);
        if (unreadable(i, value, 2, "point position") || unreadable(i, value, 3, "point position"))
            return false;
        // Ids come from the file as they stand, and are in place before any connection looks them
        // up.
        Points.Add(TVLPoint::CreateFromLine(value));
        use(i);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.compare(0, 4, "conn") != 0)
            continue;
        std::string value = ValueOfLine(l);
        // Short connection lines are read on purpose; a height given must be read.
        if (std::count(value.begin(), value.end(), ',') >= 5 && unreadable(i, value, 6, "track height"))
            return false;
        // The editor numbers tracks from 1. An id beyond a whole number
        // (read as 0) or below 1 is damage, and the track would be lost to
        // the route and the stations that name it.
        const std::string id = GetToken(value, ",", 1);
        // Reading with the defaults 0 and 1 tells a bad text from a real number: "abc" gives 0 and
        // 1 and fails, "0" gives 0 twice and fails as below 1, and "7" passes.
        if (StrToIntDef(id, 0) != StrToIntDef(id, 1) || StrToIntDef(id, 0) < 1) {
            LoadError = "line " + std::to_string(i + 1) + " holds a track id that cannot be read";
            return false;
        }
        // Endpoints are looked up in Points. A connection missing one is dropped and counted, its
        // Id is kept for the caller, and its line stays unused, so it is listed in LeftOutLines as
        // well.
        auto c = TVLConnection::CreateFromLine(value, Points);
        if (c->StartPoint && c->EndPoint) {
            Connections.Add(std::move(c));
            use(i);
        } else {
            ++DroppedLines;
            DroppedTrackIds.push_back(c->Id);
        }
    }

    // Route definitions are read by number from 1 until the first number without an id line, so a
    // definition after a gap is not read but is listed in LeftOutLines.
    for (int i = 1;; ++i) {
        std::string key = "routedefinition" + std::to_string(i);
        std::string id = keys.Value(key + "id");
        if (id.empty())
            break;
        auto r = std::make_unique<TVLRouteDefinition>();
        // An id that is not a whole number becomes 0.
        r->Id = StrToIntDef(id, 0);
        r->Name = keys.Value(key + "name");
        r->SetLines(CommaTextToList(keys.Value(key)));
        RouteDefinitions.Add(std::move(r));
        // The empty part marks the track list line itself; parts that are missing give npos, which
        // use ignores.
        for (const char* part : {"id", "name", ""})
            use(keys.Line(key + part));
    }
    // Stations likewise stop at the first missing number; one that LoadFromString refuses is
    // counted as dropped, and its line stays unused.
    for (int i = 1;; ++i) {
        const std::string key = "station" + std::to_string(i);
        std::string value = keys.Value(key);
        if (value.empty())
            break;
        auto s = std::make_unique<TVLStation>();
        if (s->LoadFromString(value)) {
            Stations.Add(std::move(s));
            use(keys.Line(key));
        } else {
            ++DroppedLines;
        }
    }
    // An object's place is read as strictly as a point's, on the line the
    // object is read from.
    for (int i = 1;; ++i) {
        const std::string key = "freeobject" + std::to_string(i);
        std::string value = keys.Value(key);
        if (value.empty())
            break;
        // The line comes from the key index, so an error names the first line with this key.
        const std::size_t line = keys.Line(key);
        // Fields 3, 4 and 6 are X, Y and height, in the order TVLObject::CreateFromLine reads
        // them.
        if (unreadable(line, value, 3, "scenery object position") ||
            unreadable(line, value, 4, "scenery object position") ||
            unreadable(line, value, 6, "scenery object height"))
            return false;
        FreeObjects.Add(TVLObject::CreateFromLine(value));
        use(line);
    }
    // Each record line that was not read and holds a value is kept with its 1-based number, for
    // example a second "station1" line, a record after a numbering gap, or "Point1" written in
    // another letter case.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!used[i] && IsRecordName(NameOfLine(lines[i])) && !ValueOfLine(lines[i]).empty())
            LeftOutLines.emplace_back(static_cast<int>(i) + 1, lines[i]);
    return true;
}

bool TVLProject::LoadFromFile(const std::string& fileName)
{
    // Cleared first, so a failure found before any damage leaves it empty, which
    // ProjectLoadFailure reports as a missing or unreadable file.
    LoadError.clear();
    try {
        if (fileName.empty() || !FileExists(fileName))
            return false;
        std::string path = ResolvePathCase(fileName);
        std::string data;
        if (!ReadFileBytes(path, data))
            return false;
        // A text file never holds NUL bytes; a file that does is damaged
        // (or not a project file at all).
        if (data.find('\0') != std::string::npos)
            return false;
        // The line count also names the last line in the cut-off message below.
        TStrings lines = SplitLines(data);
        // Every line the program writes ends with CR LF: a file that ends
        // inside a line was cut off, and saving it again would lose the rest.
        if (!data.empty() && data.back() != '\n' && data.back() != '\r') {
            LoadError = "line " + std::to_string(lines.size()) + " is cut off at the end of the file";
            return false;
        }
        // The file is loaded into a separate project, so a failed load never touches this one.
        TVLProject loaded;
        if (!loaded.LoadFromLines(lines)) {
            LoadError = loaded.LoadError;
            return false;
        }
        // The name is kept as given, not as the case-resolved path.
        loaded.FileName = fileName;
        Swap(loaded);
        // `loaded` now holds the old content and destroys it; the editor
        // state forgets every item of it on the way.
        return true;
    } catch (...) {
        // Any exception while reading turns into a plain failure.
        return false;
    }
}

// ---------------------------------------------------------------------------
// Queries and edits

int TVLProject::MaxRouteDefinitionId() const
{
    // Starts at 1, so a project without route definitions, or with only Ids below 1, gives 1.
    int m = 1;
    for (const TVLRouteDefinition* r : RouteDefinitions)
        m = std::max(m, r->Id);
    return m;
}

TVLRouteDefinition* TVLProject::FindRouteDefinition(int id) const
{
    // Negative ids never match; otherwise the first definition with the id is returned.
    if (id < 0)
        return nullptr;
    for (TVLRouteDefinition* r : RouteDefinitions)
        if (r->Id == id)
            return r;
    return nullptr;
}

bool TVLProject::IsInRoute(const TVLConnection* connection, int routeId) const
{
    if (!connection)
        return false;
    // Route id 0 stands for the route the editor has selected.
    if (routeId == 0)
        routeId = CurrentSituation.CurrentRouteId();
    const TVLRouteDefinition* r = FindRouteDefinition(routeId);
    return r && r->ContainsTrack(connection->Id);
}

void TVLProject::AddToCurrentRoute(const TVLConnection* connection)
{
    TVLRouteDefinition* r = FindRouteDefinition(CurrentSituation.CurrentRouteId());
    // Nothing happens when the current route is not found or no connection is given.
    if (r && connection)
        r->AddTrack(connection->Id);
}

void TVLProject::RemoveFromCurrentRoute(const TVLConnection* connection)
{
    TVLRouteDefinition* r = FindRouteDefinition(CurrentSituation.CurrentRouteId());
    if (r && connection)
        r->RemoveTrack(connection->Id);
}

void TVLProject::GetRouteDefinitionList(TStrings* strings, std::vector<TVLRouteDefinition*>* attached) const
{
    if (!strings)
        return;
    strings->clear();
    // When given, attached is filled in step, so that entry i belongs to caption i.
    if (attached)
        attached->clear();
    for (TVLRouteDefinition* r : RouteDefinitions) {
        strings->push_back(r->GetCaption());
        if (attached)
            attached->push_back(r);
    }
}

void TVLProject::AddPoint(TVLPoint* point)
{
    if (!point)
        return;
    // Any Id the point had is replaced by one above the list's largest, and it is set before Add,
    // as the list's id index needs.
    point->Id = Points.NewId();
    Points.Add(point);
}

void TVLProject::AddConnection(TVLConnection* connection)
{
    if (!connection)
        return;
    // As with points, the Id is set before Add so the id index records it.
    connection->Id = Connections.NewId();
    Connections.Add(connection);
}

void TVLProject::DeletePoint(TVLPoint* point)
{
    if (!point)
        return;
    // Walks backwards so Delete(i) does not shift the connections still to be visited. Every
    // connection on the point goes, destroyed when the list owns it, before the point itself.
    for (int i = Connections.Count() - 1; i >= 0; --i) {
        TVLConnection* c = Connections[i];
        if (c->StartPoint == point || c->EndPoint == point)
            Connections.Delete(i);
    }
    if (!Points.Remove(point))
        CurrentSituation.Forget(point); // not ours, but no reference may outlive the call
}

void TVLProject::DeleteConnection(TVLConnection* connection)
{
    if (!connection)
        return;
    // Taken out of the current route while the connection still exists, since Remove may destroy
    // it; other routes keep the Id.
    RemoveFromCurrentRoute(connection);
    Connections.Remove(connection);
}

bool TVLProject::Validate()
{
    // Each connection checks itself first, and the result is always true.
    for (TVLConnection* c : Connections)
        c->Validate();
    // Route entries naming a track that has no connection are removed, walking backwards so
    // deletions do not skip entries.
    for (TVLRouteDefinition* r : RouteDefinitions)
        for (int i = r->Count() - 1; i >= 0; --i)
            if (!FindConnection(r->TrackIdAt(i)))
                r->Delete(i);
    return true;
}

TVLStation* TVLProject::FindStationByTrack(int trackId) const
{
    // Returns the first station, in list order, that uses the track.
    for (TVLStation* s : Stations)
        if (s->UsesTrack(trackId))
            return s;
    return nullptr;
}

bool TVLProject::PointOnSegment(const TWorldPoint& a, const TWorldPoint& b, double width, const TWorldPoint& p,
                                double& s, double& t) const
{
    // Coincident ends give false with s and t not set.
    if (a == b)
        return false;
    double l = Distance(a, b);
    double vx = b.X - a.X, vy = b.Y - a.Y;
    // (nx, ny) is the unit right-hand normal of a->b. t is the projection as a fraction of the
    // length, and s is the signed offset along the normal in units of width. With a = (0, 0), b =
    // (10, 0), width 2 and p = (5, -1): t = 0.5 and s = 0.5, a hit.
    double nx = vy / l, ny = -vx / l;
    double px = p.X - a.X, py = p.Y - a.Y;
    t = (px * vx + py * vy) / (l * l);
    // A zero width sets s to 0 and misses, while t is still given.
    if (width == 0.0) {
        s = 0.0;
        return false;
    }
    s = (px * nx + py * ny) / width;
    // Unlike PointNearSegment, the band ends exactly at t = 1.
    return t >= 0.0 && t <= 1.0 && s >= -1.0 && s <= 1.0;
}

void TVLProject::CopyRouteMembership(const TVLConnection* newConnection, const TVLConnection* oldConnection)
{
    if (!newConnection || !oldConnection)
        return;
    // Every route that holds the old track gets the new one too.
    for (TVLRouteDefinition* r : RouteDefinitions)
        if (r->ContainsTrack(oldConnection->Id))
            r->AddTrack(newConnection->Id);
}

void TVLProject::RemoveFromAllRoutes(const TVLConnection* connection)
{
    if (!connection)
        return;
    for (TVLRouteDefinition* r : RouteDefinitions)
        r->RemoveTrack(connection->Id);
}

void TVLProject::RemoveFromAllStations(const TVLConnection* connection, TStrings* emptied)
{
    if (!connection)
        return;
    // The platforms are copied into a local list first, so removing entries does not disturb the
    // list being walked.
    for (TVLStation* s : Stations) {
        TStrings platforms;
        s->GetPlatforms(platforms);
        bool removed = false;
        // Each number's first entry is the one a lookup finds; a later entry
        // of the same number comes forward when it goes, so look again.
        for (const std::string& no : platforms)
            while (s->GetPlatformTrack(no) == connection->Id) {
                s->RemovePlatform(no);
                removed = true;
            }
        // A station is reported only when this call emptied it; the list is appended to, not
        // cleared.
        if (removed && s->Lines.empty() && emptied)
            emptied->push_back(s->Name);
    }
}

bool TVLProject::StationOnRoute(const TVLStation* station, std::string_view platformNo,
                                const TVLRouteDefinition* routeDefinition) const
{
    if (!station || !routeDefinition)
        return false;
    // True when the track of the given platform is part of the route.
    return routeDefinition->ContainsTrack(station->GetPlatformTrack(platformNo));
}

void TVLProject::GetStationsOfRoute(const TVLRouteDefinition* routeDefinition, TStrings& strings) const
{
    TStrings platforms;
    for (const TVLStation* s : Stations) {
        s->GetPlatforms(platforms);
        for (const auto& no : platforms) {
            // A station is named once however many of its platforms lie on the route, with names
            // compared in any letter case; strings is appended to, not cleared.
            if (!StationOnRoute(s, no, routeDefinition))
                continue;
            bool known =
                std::any_of(strings.begin(), strings.end(), [&](const std::string& n) { return SameText(n, s->Name); });
            if (!known)
                strings.push_back(s->Name);
        }
    }
}

std::string ProjectLoadFailure(const std::string& fileName, const std::string& damage)
{
    // Checked in this order: a missing file, then damage that LoadFromFile reported, and otherwise
    // a general message for a file that is not a project.
    if (!FileExists(fileName))
        return "The file " + fileName + " does not exist.";
    if (!damage.empty())
        return "The file " + fileName + " is damaged: " + damage + ".";
    return "The file " + fileName + " could not be read as a project.";
}
