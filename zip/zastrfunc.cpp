/*
 * Turns disk paths into stored item names and compares and matches those names. Normalise resolves
 * "." and ".." by text alone on absolute paths. GetStoredFileName expands the base folder and the
 * file to full normalised paths and keeps the part that StorePath asks for. It then removes
 * everything through the first colon and a leading separator, and turns "\" into "/". The
 * comparison functions share CompareWith and differ only in the rank each byte gets. MatchesMaskEx
 * is a memoised recursive wildcard matcher.
 */
#include "zip/zastrfunc.h"

#include "platform/paths.h"
#include "platform/textlines.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

std::string CurrentDir()
{
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    // If the current folder cannot be read, "/" is used.
    return ec ? std::string("/") : p.string();
}

// The parts of a path between separators, empty ones left out.
std::vector<std::string_view> SplitPath(std::string_view path, bool backslashToo)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // At i == size the loop acts as if a final separator were there. For example, "/a//b/" gives
    // ["a", "b"].
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !(path[i] == '/' || (backslashToo && path[i] == '\\')))
            continue;
        if (i > start)
            parts.push_back(path.substr(start, i - start));
        start = i + 1;
    }
    return parts;
}

// Lexical normalisation of an absolute native path: "." and ".." resolved,
// doubled separators removed. A trailing separator is kept.
std::string Normalise(const std::string& path)
{
    // The trailing separator is recorded before splitting loses it, and "/" alone does not count.
    const bool trailing = path.size() > 1 && path.back() == '/';
    std::vector<std::string_view> parts;
    for (std::string_view cur : SplitPath(path, false)) {
        if (cur == ".") {
        } else if (cur == "..") {
            // ".." at the root stays at the root, so "/../a" gives "/a".
            if (!parts.empty())
                parts.pop_back();
        } else {
            parts.push_back(cur);
        }
    }
    std::string r = "/";
    r.reserve(path.size() + 1);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            r += '/';
        r += parts[i];
    }
    if (trailing && r.size() > 1)
        r += '/';
    return r;
}

// Collation: the program's code page orders by byte value; the case-less
// forms compare the upper-case letters of Windows-1252.
inline unsigned char Place(char c) { return static_cast<unsigned char>(c); }
inline unsigned char UpperPlace(char c) { return static_cast<unsigned char>(AnsiUpperChar(c)); }

template <class F>
int CompareWith(std::string_view a, std::string_view b, std::size_t n, F place)
{
    // n limits both strings. For example, ZACompareStrN("abcX", "abcY", 3) is 0, and "ab" against
    // "abc" is -1 because the shorter one sorts first.
    std::size_t la = std::min(a.size(), n), lb = std::min(b.size(), n);
    std::size_t m = std::min(la, lb);
    for (std::size_t i = 0; i < m; ++i) {
        // Ranks are unsigned, so bytes above 127 sort after ASCII.
        int d = int(place(a[i])) - int(place(b[i]));
        if (d)
            return d < 0 ? -1 : 1;
    }
    return la == lb ? 0 : (la < lb ? -1 : 1);
}

} // namespace

std::string DirWithBackslash(const std::string& Dir)
{
    // Either "/" or "\" counts as an existing trailing separator.
    std::string d = Dir.empty() ? CurrentDir() : Dir;
    if (d.empty() || !IsSep(d.back()))
        d += '/';
    return d;
}

std::string ExpandFileNameRelative(const std::string& Dir, const std::string& FileName)
{
    std::string dir = ToNativePath(Dir);
    if (FileName.empty()) {
        std::error_code ec;
        if (dir.empty())
            return CurrentDir();
        // The error_code keeps a failed check from throwing. A folder that does not exist gives
        // Dir back as it was passed.
        if (!fs::is_directory(dir, ec))
            return Dir;
        // A relative folder is anchored at the current folder, and the trailing "/" is then
        // removed unless only the root is left.
        std::string full = dir[0] == '/' ? dir : DirWithBackslash(CurrentDir()) + dir;
        std::string n = Normalise(full);
        if (n.size() > 1 && n.back() == '/')
            n.pop_back();
        return n;
    }
    std::string name = ToNativePath(FileName);
    std::string full;
    // An absolute name ignores Dir.
    if (name[0] == '/') {
        full = name;
    } else {
        std::string base = dir.empty() ? CurrentDir() : dir;
        if (base[0] != '/')
            base = DirWithBackslash(CurrentDir()) + base;
        // For example, with the current folder "/home", Dir "src" and FileName "../x.c" give
        // "/home/src/../x.c", which normalises to "/home/x.c".
        full = DirWithBackslash(base) + name;
    }
    return Normalise(full);
}

std::string ExtractRelativePath(const std::string& Base, const std::string& Full)
{
    // Base names a folder only up to its last separator.
    const std::string basePath = ExtractFilePath(Base);
    const std::vector<std::string_view> b = SplitPath(basePath, true);
    const std::vector<std::string_view> f = SplitPath(Full, true);
    std::size_t i = 0;
    // i + 1 < f.size() keeps the last part of Full out of the shared prefix. For example, base
    // "/a/x/" and Full "/a/b/c" share "a" and give "../b/c". Base "/a/b/" and Full "/a/b/c.txt"
    // give "c.txt".
    while (i < b.size() && i + 1 < f.size() && b[i] == f[i])
        ++i;
    std::string r;
    for (std::size_t k = i; k < b.size(); ++k)
        r += "../";
    for (std::size_t k = i; k < f.size(); ++k) {
        if (k > i)
            r += '/';
        r += f[k];
    }
    return r;
}

bool ZAIsUnsafeName(const std::string& name)
{
    if (name.empty())
        return false;
    if (name[0] == '/' || name[0] == '\\')
        return true;
    // A colon as the second character marks a drive, as in "C:".
    if (name.size() >= 2 && name[1] == ':')
        return true;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        // Only a part that is exactly ".." counts, so "..a" and "a.." pass.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

std::string GetStoredFileName(const std::string& FileName, const std::string& BaseDir, TZAStorePathMode StorePath)
{
    // A full folder name already in normal form expands to itself, whether
    // it exists or not: no need to ask the disk (this runs for every file).
    const bool normal = !BaseDir.empty() && BaseDir[0] == '/' && (BaseDir.size() == 1 || BaseDir.back() != '/') &&
                        ToNativePath(BaseDir) == BaseDir && Normalise(BaseDir) == BaseDir;
    // Any other BaseDir is expanded against the current folder.
    std::string base = normal ? BaseDir : ExpandFileNameRelative(BaseDir, "");
    std::string full = ExpandFileNameRelative(base, FileName);
    // With the trailing separator removed, a folder's stored name ends in its own name.
    if (!full.empty() && IsSep(full.back()))
        full.pop_back();
    std::string r;
    switch (StorePath) {
    case spNoPath:
        r = ExtractFileName(full);
        break;
    case spRelativePath:
        // The trailing separator makes the whole of base count as the folder.
        r = ExtractRelativePath(DirWithBackslash(base), full);
        break;
    case spFullPath:
        r = full;
        break;
    }
    // Everything through the first colon is removed, so "C:/x" becomes "/x".
    std::size_t colon = r.find(':');
    if (colon != std::string::npos)
        r.erase(0, colon + 1);
    // Only a full path keeps its leading separator.
    if (StorePath != spFullPath && !r.empty() && IsSep(r[0]))
        r.erase(0, 1);
    for (auto& c : r)
        if (c == '\\')
            c = '/';
    return r;
}

int ZACompareStrN(std::string_view a, std::string_view b, std::size_t n) { return CompareWith(a, b, n, Place); }

int ZACompareText(std::string_view a, std::string_view b)
{
    return CompareWith(a, b, std::string_view::npos, UpperPlace);
}

int ZACompareTextN(std::string_view a, std::string_view b, std::size_t n) { return CompareWith(a, b, n, UpperPlace); }

bool MatchesMaskEx(std::string_view Name, std::string_view Mask, bool CaseInsensitive)
{
    if (Mask == "*.*")
        return true;
    const std::size_t n = Name.size(), m = Mask.size();
    // Memo of (name position, mask position): 0 unknown, 1 no, 2 yes. Keeps
    // masks with many stars from taking exponential time.
    std::vector<unsigned char> memo((n + 1) * (m + 1), 0);
    auto same = [&](char a, char b) { return CaseInsensitive ? AnsiUpperChar(a) == AnsiUpperChar(b) : a == b; };
    auto match = [&](auto&& self, std::size_t ni, std::size_t mi) -> bool {
        // Each pair of name position and mask position gets one slot, at ni * (m + 1) + mi.
        unsigned char& slot = memo[ni * (m + 1) + mi];
        if (slot)
            return slot == 2;
        bool result = false;
        for (;;) {
            // A lone "*" left at the end of the mask matches any rest of the name, including an
            // empty one.
            if (Mask.substr(mi) == "*") {
                result = true;
                break;
            }
            if (ni >= n) {
                result = mi >= m;
                break;
            }
            if (mi >= m)
                break;
            char mc = Mask[mi];
            if (mc == '*') {
                // The star is tried as matching 0, 1, 2 and more characters, shortest first. The
                // memo keeps each pair from being worked out twice.
                for (std::size_t k = ni; k < n && !result; ++k)
                    result = self(self, k, mi + 1);
                break;
            }
            // "?" accepts any one character.
            if (mc != '?' && !same(mc, Name[ni]))
                break;
            ++ni;
            ++mi;
        }
        slot = result ? 2 : 1;
        return result;
    };
    return match(match, 0, 0);
}
