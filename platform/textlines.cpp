/*
 * Text files are handled as lines and Name=Value lists, with Windows-1252 case rules. Text is
 * split at CR, LF or CRLF and joined back with CRLF after every line. LoadLines and SaveLines pair
 * this with reading the whole file and writing it whole through WriteFileWhole. SameText and
 * IndexOfName compare through AnsiUpperChar, so GetValue and SetValue find a name in any letter
 * case.
 */
#include "platform/textlines.h"

#include "platform/paths.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <unistd.h>

TStrings SplitLines(std::string_view text)
{
    TStrings lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // CR, LF and CRLF each end a line: "a\r\nb\n" gives {"a", "b"}, "a\n\nb" gives {"a", "",
        // "b"}, and "\r\r" gives two empty lines.
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // A final line without a line end still counts, and a final line end adds no empty line.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLines(const TStrings& lines)
{
    std::size_t n = 0;
    for (const auto& l : lines)
        n += l.size() + 2;
    std::string out;
    // Every line adds its CRLF, the last one too, so the size is known exactly; SplitLines gives
    // back lines that contain no CR or LF.
    out.reserve(n);
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

bool ReadFileBytes(const std::string& path, std::string& data)
{
    // data is emptied first, so every failure leaves it empty.
    data.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::error_code ec;
    // A folder is refused even when the stream opened.
    if (std::filesystem::is_directory(path, ec))
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    in.seekg(0, std::ios::beg);
    data.resize(static_cast<std::size_t>(size));
    // Nothing is read for an empty file, whose read would fail.
    if (size > 0 && !in.read(data.data(), size)) {
        data.clear();
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view data)
{
    // The defaults of WriteFileWhole apply: a new file gets mode 0644 and an existing one is
    // replaced.
    return WriteFileWhole(path, [data](int fd) { return WriteAllData(fd, data); });
}

bool LoadLines(const std::string& path, TStrings& lines)
{
    std::string data;
    if (!ReadFileBytes(path, data)) {
        // On failure the lines are cleared as well, so old content does not stay behind.
        lines.clear();
        return false;
    }
    lines = SplitLines(data);
    return true;
}

bool SaveLines(const std::string& path, const TStrings& lines)
{
    return WriteFileAtomic(path, JoinLines(lines));
}

char AnsiUpperChar(char c)
{
    auto u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
        return static_cast<char>(u - 32);
    // Windows-1252 letters: à..þ except ÷, and š œ ž ÿ.
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return static_cast<char>(u - 32);
    switch (u) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return c;
    }
}

char AnsiLowerChar(char c)
{
    auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z')
        return static_cast<char>(u + 32);
    // These ranges and pairs mirror those of AnsiUpperChar. Bytes outside them, 0xDF among them,
    // are left as they are in both directions.
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7)
        return static_cast<char>(u + 32);
    switch (u) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return c;
    }
}

std::string AnsiUpperCase(std::string_view s)
{
    std::string r(s);
    for (auto& c : r)
        c = AnsiUpperChar(c);
    return r;
}

std::string AnsiLowerCase(std::string_view s)
{
    std::string r(s);
    for (auto& c : r)
        c = AnsiLowerChar(c);
    return r;
}

bool SameText(std::string_view a, std::string_view b)
{
    // Lengths are compared in bytes, so texts of different byte length never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AnsiUpperChar(a[i]) != AnsiUpperChar(b[i]))
            return false;
    return true;
}

std::string NameOfLine(std::string_view line)
{
    auto eq = line.find('=');
    // The first "=" splits: "a=b=c" has name "a" and value "b=c"; a line without "=" is all name
    // and has an empty value.
    return std::string(eq == std::string_view::npos ? line : line.substr(0, eq));
}

std::string ValueOfLine(std::string_view line)
{
    auto eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}

int IndexOfName(const TStrings& lines, std::string_view name)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        auto eq = l.find('=');
        // Only lines with "=" are looked at, and the first name matching in any letter case wins.
        if (eq != std::string_view::npos && SameText(l.substr(0, eq), name))
            return static_cast<int>(i);
    }
    return -1;
}

std::string GetValue(const TStrings& lines, std::string_view name)
{
    int i = IndexOfName(lines, name);
    return i < 0 ? std::string() : ValueOfLine(lines[static_cast<std::size_t>(i)]);
}

void SetValue(TStrings& lines, std::string_view name, std::string_view value)
{
    int i = IndexOfName(lines, name);
    // An empty value removes the first matching line instead of writing "name=".
    if (value.empty()) {
        if (i >= 0)
            lines.erase(lines.begin() + i);
        return;
    }
    // The name is written as passed, so a match found in other letter case takes the caller's
    // spelling; the line keeps its place.
    std::string line = std::string(name) + "=" + std::string(value);
    if (i >= 0)
        lines[static_cast<std::size_t>(i)] = std::move(line);
    else
        lines.push_back(std::move(line));
}

std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    // Space and every control byte are cut; bytes from 0x80 up stay, because the comparison is
    // made unsigned.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}
