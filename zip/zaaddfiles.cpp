// Adding disk files to the archive: how a file mask becomes a search path,
// the scan of the disk below BaseDir with file, exclusion and no-compression
// masks, and the update that the scan fills and EndUpdate writes.
//
// Masks are the wildcard masks of zip/zamasks.h. Disk names are native paths
// ("/" separators); masks may use "\" or "/". Masks come as ANSI, as every
// name of the interface: the scan turns them into disk names once and then
// works on disk names throughout; a found file's item name is the ANSI form
// of its disk name. A file pattern is matched against the ANSI form of the
// names, as the mask was written for them. A file search returns ordinary
// files always and an entry that is hidden (on this system: its name begins
// with "."), a system file, a volume label or a folder only when that
// attribute is in the search set. Links to folders are never followed.

#include "zip/zaarchiver.h"

#include "zip/zafileutil.h"
#include "zip/zamasks.h"
#include "zip/zastrfunc.h"

#include "platform/paths.h"
#include "platform/textlines.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t SpecialAttributes = faHidden | faSysFile | faVolumeID | faDirectory;

// Keeps the current folder of the process and puts it back on every exit.
struct CurrentDirKeeper {
    CurrentDirKeeper()
    {
        std::error_code ec;
        Saved = fs::current_path(ec);
    }
    ~CurrentDirKeeper()
    {
        std::error_code ec;
        if (!Saved.empty())
            fs::current_path(Saved, ec);
    }
    fs::path Saved;
};

struct FoundEntry {
    std::string Name; // as on disk
    std::string Ansi; // as the archive will name it
    uint32_t Attr = 0;
    int32_t Age = -1; // DOS date-time of the last change
    dev_t Dev = 0;
    ino_t Ino = 0;
    bool IsFolder() const { return (Attr & faDirectory) != 0; }
};

// Every entry of a folder, in the order the file system of the original
// platform lists them (names compared without regard to case). One look at
// each entry gives all the item needs of it.
std::vector<FoundEntry> ListFolder(const std::string& folder)
{
    std::vector<FoundEntry> entries;
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return entries;
    const int fd = ::dirfd(d);
    while (const dirent* de = ::readdir(d)) {
        const char* name = de->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat st;
        if (::fstatat(fd, name, &st, 0) != 0)
            continue; // gone, or a link to nothing
        if (S_ISDIR(st.st_mode)) {
            // A link to a folder could lead back up the tree: passed over.
            struct stat lst;
            const bool link = de->d_type == DT_LNK ||
                              (de->d_type == DT_UNKNOWN && ::fstatat(fd, name, &lst, AT_SYMLINK_NOFOLLOW) == 0 &&
                               S_ISLNK(lst.st_mode));
            if (link)
                continue;
        } else if (!S_ISREG(st.st_mode)) {
            continue;
        }
        FoundEntry e;
        e.Attr = uint32_t(ZAFileAttrAndAgeOf(st, e.Age));
        e.Name = name;
        e.Ansi = AnsiFileName(e.Name);
        e.Dev = st.st_dev;
        e.Ino = st.st_ino;
        if (e.Name[0] == '.')
            e.Attr |= faHidden;
        entries.push_back(std::move(e));
    }
    ::closedir(d);
    std::sort(entries.begin(), entries.end(), [](const FoundEntry& a, const FoundEntry& b) {
        int c = ZACompareText(a.Ansi, b.Ansi);
        return c != 0 ? c < 0 : a.Name < b.Name;
    });
    return entries;
}

// A name found on disk is a name, never a path to somewhere else. On this
// system "\" is an ordinary character, so a name such as "x\..\..\a.txt"
// (left by tools that unpacked a Windows archive) would read and name a file
// outside the folder once "\" became a separator: a ".." part, a part that
// begins at the root, or a drive (any ":", which would also cut the name).
bool LeadsOutside(const std::string& name)
{
    return ZAIsUnsafeName(name) || name.find(':') != std::string::npos;
}

// The file system's own name test of a search: "*" and "*.*" list every
// entry, other patterns are wildcard masks.
bool SearchMatches(const std::string& name, const std::string& pattern)
{
    if (pattern == "*" || pattern == "*.*")
        return true;
    return FileNameMatchesMask(name, pattern);
}

// An empty mask matches nothing: left out.
TStrings NativeMasks(const TStrings& masks)
{
    TStrings native;
    for (const std::string& m : masks)
        if (!m.empty())
            native.push_back(NativeFileName(m));
    return native;
}

bool AttributesPass(uint32_t attr, uint32_t searchAttr) { return (attr & SpecialAttributes & ~searchAttr) == 0; }

class TDiskScan {
public:
    TDiskScan(TZABaseArchiver& za, uint16_t searchAttr, bool move, const TStrings& exclusions)
        : Za(za), SearchAttr(searchAttr), Move(move), Exclusions(NativeMasks(exclusions)),
          NoCompression(NativeMasks(za.NoCompressionMasks))
    {
        // The archive being written may lie in the folder being added: it
        // is no file of the folder's (it would go in as whatever it held at
        // the start, an empty file mostly).
        struct stat st;
        const auto* file = dynamic_cast<const TZAFileStream*>(za.ArchiveStream());
        if (file && ::fstat(file->Handle(), &st) == 0) {
            ArchiveDev = st.st_dev;
            ArchiveIno = st.st_ino;
        }
    }

    // Scans for the files of a mask, a folder name below folder or a path.
    // A mask that finds nothing fails as a file would: nothing was added.
    void Scan(const std::string& folder, const std::string& mask, bool recurse)
    {
        std::string path;
        bool relative = false;
        Za.ResolveMaskPath(mask, folder, path, relative);
        const std::size_t foundBefore = Found;
        // A mask ending in a separator ("src/", as shell completion types
        // it) names folders: each with everything below it. "." is the
        // folder itself.
        const bool folders = path.size() > 1 && path.back() == '/';
        if (folders)
            path.pop_back();
        const std::string dir = ExtractFilePath(path), name = ExtractFileName(path);
        if (folders && name == ".")
            ScanFolder(dir, "*.*", recurse, false);
        else
            ScanFolder(dir, name, recurse, false, folders);
        if (Found == foundBefore)
            Fail(EZAException(ZAErrNothingMatched, &Za, {mask, folder}), mask);
    }

private:
    // dir ends in a separator; pattern is the name part of the mask. Below
    // the first folder every path is put together from names found on disk,
    // as they stand: outside tells that one of the folders on the way has a
    // name that leads outside. foldersOnly: the pattern names folders only.
    void ScanFolder(const std::string& dir, const std::string& pattern, bool recurse, bool outside,
                    bool foldersOnly = false)
    {
        const std::string path = dir + pattern;
        const std::string ansiPattern = AnsiFileName(pattern);
        const std::vector<FoundEntry> entries = ListFolder(dir);

        const uint32_t fileAttr = SearchAttr & ~faDirectory;
        for (const FoundEntry& e : entries)
            if (!foldersOnly && !e.IsFolder() && AttributesPass(e.Attr, fileAttr) &&
                SearchMatches(e.Ansi, ansiPattern) && (e.Ino != ArchiveIno || e.Dev != ArchiveDev))
                CheckFoundFile(e, dir, outside);

        if (!(SearchAttr & faDirectory) && !recurse && !foldersOnly)
            return;
        // "*" and "*.*" take every folder, as they take every file; the bare
        // mask test would pass over folders without a dot.
        const bool all = pattern == "*" || pattern == "*.*";
        for (const FoundEntry& e : entries) {
            if (!e.IsFolder() || e.Name.empty() || e.Name[0] == '.')
                continue;
            const std::string sub = dir + e.Name + '/';
            const bool subOutside = outside || LeadsOutside(e.Name);
            if (foldersOnly) {
                if (!SearchMatches(e.Ansi, ansiPattern))
                    continue;
                if (SearchAttr & faDirectory)
                    CheckFoundFile(e, dir, outside);
                else
                    ++Found;
                ScanFolder(sub, "*.*", recurse || (SearchAttr & faDirectory), subOutside);
                continue;
            }
            if ((SearchAttr & faDirectory) && (all || FileNameMatchesMask(dir + e.Name, path))) {
                CheckFoundFile(e, dir, outside);
                ScanFolder(sub, "*.*", true, subOutside);
                continue;
            }
            if (recurse)
                ScanFolder(sub, pattern, true, subOutside);
        }
    }

    void CheckFoundFile(const FoundEntry& e, const std::string& folder, bool outside)
    {
        ++Found;
        std::string fullName = folder + e.Name;
        if (e.IsFolder())
            fullName += '/';
        for (const std::string& mask : Exclusions)
            if (Za.FileFitsMask(fullName, mask, e.IsFolder()))
                return;
        if (outside || LeadsOutside(e.Name))
            Fail(EZAException(ZAErrUnsafeName, &Za, {"File", fullName, ZAUnsafeAdded, "added"}), fullName);
        else
            AddFoundFile(fullName, e);
    }

    // A file (or mask) that is not added fails as an item error, and the
    // others are added; without a failure handler, or when it aborts, the
    // whole add fails.
    void Fail(const EZAException& e, const std::string& name)
    {
        if (!Za.OnProcessFileFailure)
            throw e;
        TZAAction action = faSkip;
        Za.DoProcessFileFailure(AnsiFileName(name), Move ? poMove : poAdd, action, e.what(), e.NativeError,
                                e.ErrorCode);
        if (action == faAbort)
            throw e;
    }

    void AddFoundFile(const std::string& fullName, const FoundEntry& e)
    {
        bool confirm = true;
        if (Za.OnConfirmProcessFile)
            Za.DoConfirmProcessFile(AnsiFileName(fullName), Move ? poMove : poAdd, confirm);
        if (!confirm)
            return;
        const TZADiskInfo known{int32_t(e.Attr & ~faHidden), e.Age};
        int32_t index = -1;
        try {
            index = Za.AddOrReplaceDiskFile(fullName, true, &known);
        } catch (const EZAException& failure) {
            if (failure.NativeError != ZAErrSameItem)
                throw;
            Fail(failure, fullName);
        }
        if (index < 0)
            return;
        TDirItem& item = Za.DirManager()->Directory().GetItemPtr(index);
        if (Move)
            item.Operation = poMove;
        for (const std::string& mask : NoCompression) {
            if (Za.FileFitsMask(fullName, mask, e.IsFolder())) {
                item.CompressionMode = 0;
                const int method = Za.NewItemMethod();
                item.CentralDir.Method = (method == 0 || method == 8) ? 0 : 255;
                break;
            }
        }
    }

    TZABaseArchiver& Za;
    uint16_t SearchAttr;
    bool Move;
    const TStrings Exclusions;
    const TStrings NoCompression;
    dev_t ArchiveDev = 0;
    ino_t ArchiveIno = 0;
    // Entries the masks found so far (excluded ones too).
    std::size_t Found = 0;
};

std::string CurrentFolderPath() { return ExpandFileNameRelative("", ""); }

} // namespace

void TZABaseArchiver::AddFiles(const std::string& FileMask, uint16_t SearchAttr, const std::string& ExclusionMask)
{
    CheckActive();
    const TStrings masks{FileMask};
    const TStrings exclusions{ExclusionMask};
    BeginUpdate();
    try {
        RunWholeOperation([&] { CollectDiskFiles(masks, SearchAttr, Options.Recurse, false, exclusions); });
        EndUpdate();
    } catch (...) {
        CancelUpdate();
        throw;
    }
}

bool TZABaseArchiver::FileFitsMask(const std::string& FileName, const std::string& Mask, bool IsFolder)
{
    if (Mask == "*.*")
        return true;
    std::string name = ToNativePath(FileName);
    std::string mask = ToNativePath(Mask);
    if (IsFolder) {
        name = DirWithBackslash(name);
        if (!mask.empty() && mask.back() != '*')
            mask = DirWithBackslash(mask);
    }
    const std::string current = CurrentFolderPath();
    std::string path;
    bool relative = false;
    ResolveMaskPath(mask, current, path, relative);
    if (relative) {
        const std::string rel = ExtractRelativePath(DirWithBackslash(current), name);
        if (FileNameMatchesMask(rel, ExtractFileName(path)))
            return true;
        const std::string base = DirWithBackslash(ExpandFileNameRelative(ToNativePath(BaseDir), ""));
        return FileNameMatchesMask(rel, ExtractRelativePath(base, path));
    }
    if (ExtractFilePath(name) != ExtractFilePath(path))
        return false;
    return FileNameMatchesMask(name, path);
}

void TZABaseArchiver::ResolveMaskPath(const std::string& Mask, const std::string& Folder, std::string& Path,
                                      bool& IsRelative)
{
    const std::string f = ExpandFileNameRelative(ToNativePath(Folder), "");
    const std::string mask = ToNativePath(Mask);
    Path.clear();
    IsRelative = false;
    if (mask.empty())
        return;
    if (mask[0] == '/') {
        // A full path of this system names an existing folder; otherwise a
        // leading separator means "below the folder", as on the original
        // platform where full paths begin with a drive.
        const std::string dir = ExtractFilePath(mask);
        if (mask.size() == 1)
            Path = f;
        else if (mask[1] == '/' || (dir.size() > 1 && DirectoryExists(dir)))
            Path = mask;
        else
            Path = f + mask;
        return;
    }
    if (mask.find(':') == std::string::npos) {
        IsRelative = true;
        Path = DirWithBackslash(f) + mask;
        return;
    }
    Path = mask;
}

void TZABaseArchiver::CollectDiskFiles(const TStrings& FileMasks, uint16_t SearchAttr, bool Recurse, bool Move,
                                       const TStrings& ExclusionMasks)
{
    CurrentDirKeeper keep;
    // Stored names and relative mask tests are taken from the current folder.
    const std::string base = ExpandFileNameRelative(ToNativePath(BaseDir), "");
    std::error_code ec;
    fs::current_path(base, ec);
    struct ScanFolderKeeper {
        std::string& Folder;
        ~ScanFolderKeeper() { Folder.clear(); }
    } scanFolder{FScanFolder};
    FScanFolder = fs::current_path(ec).string();
    TDiskScan scan(*this, SearchAttr, Move, ExclusionMasks);
    for (const std::string& mask : FileMasks)
        scan.Scan(base, NativeFileName(mask), Recurse);
}
