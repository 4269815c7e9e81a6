/*
 * Exercises TZipArchiver's adding of disk files: which files and folders a mask and attribute
 * value select, how masks resolve against BaseDir, which items are stored instead of deflated, and
 * when existing items are replaced. Most tests build a scratch tree, add it through AddAll or a
 * hand-set archiver, and compare the ArchiveNames of the result. Each archiver goes open, add
 * (optionally inside BeginUpdate and EndUpdate), close, and items are read through Item before
 * CloseArchive. The last test checks that names found on disk holding backslashes and dots stay
 * inside BaseDir.
 */
#include "tests/packager/packtesthelp.h"

#include "zip/zaarchiver.h"
#include "zip/zafileutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace packtest;

namespace {

// A tree with hidden names, dot folders and names without a dot.
void MakeTree(const std::string& base)
{
    WriteFile(base + "/a.txt", "alpha");
    WriteFile(base + "/B.dat", std::string(4000, 'b'));
    WriteFile(base + "/noext", "no extension");
    // Taken only when the attribute value allows hidden files: 47 takes it, faArchive alone does
    // not.
    WriteFile(base + "/.hidden", "hidden");
    WriteFile(base + "/sub/c.txt", "gamma");
    WriteFile(base + "/sub/deeper/d.txt", "delta");
    // Dot folders are skipped with all their contents, so neither this file nor the one below is
    // ever expected in an archive.
    WriteFile(base + "/.git/x.txt", "never");
    WriteFile(base + "/sub/.svn/y.txt", "never");
}

// Sets the process's current folder for its lifetime and restores the saved one on destruction, so
// relative masks resolve against the chosen folder and later tests are unaffected.
struct CurrentDirScope {
    explicit CurrentDirScope(const std::string& dir) : Saved(fs::current_path()) { fs::current_path(dir); }
    ~CurrentDirScope() { fs::current_path(Saved); }
    fs::path Saved;
};

// Writes a fresh archive of everything under base that fits mask and attr, then reads back the
// stored names; recurse false limits the search to base itself.
std::vector<std::string> AddAll(const std::string& base, const std::string& archive, const std::string& mask,
                                uint16_t attr, bool recurse = true)
{
    TZipArchiver za;
    za.BaseDir = base;
    za.FileName = archive;
    za.Options.Recurse = recurse;
    // fmCreate starts a new, empty archive file; AddFiles needs an open, writable archive.
    za.OpenArchiveWithMode(fmCreate);
    za.AddFiles(mask, attr, "");
    za.CloseArchive();
    return ArchiveNames(archive);
}

} // namespace

TEST(AddFiles, PackagerScanTakesEveryFileButNoDotFolders)
{
    ScratchDir dir;
    MakeTree(dir / "base");
    // Six names come back: the two dot-folder files are dropped, and ".hidden" and "noext" are
    // kept.
    const auto names = AddAll(dir / "base", dir / "out.zip", "*.*", 47);
    const std::vector<std::string> expected{".hidden", "a.txt", "B.dat", "noext", "sub/c.txt", "sub/deeper/d.txt"};
    EXPECT_EQ(names, expected);
}

TEST(AddFiles, HiddenFilesNeedTheHiddenBit)
{
    ScratchDir dir;
    MakeTree(dir / "base");
    const auto names = AddAll(dir / "base", dir / "out.zip", "*.*", faArchive);
    EXPECT_EQ(std::count(names.begin(), names.end(), ".hidden"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "a.txt"), 1);
}

TEST(AddFiles, MaskAppliesInEveryFolderWhenRecursing)
{
    ScratchDir dir;
    MakeTree(dir / "base");
    // With recursion "*.txt" is tried in every subfolder; without it only "a.txt" at the top
    // matches.
    EXPECT_EQ(AddAll(dir / "base", dir / "r.zip", "*.txt", 47),
              (std::vector<std::string>{"a.txt", "sub/c.txt", "sub/deeper/d.txt"}));
    EXPECT_EQ(AddAll(dir / "base", dir / "n.zip", "*.txt", 47, false), (std::vector<std::string>{"a.txt"}));
}

TEST(AddFiles, FolderBitAddsMatchingFoldersWithTheirContents)
{
    ScratchDir dir;
    WriteFile(dir / "base/pkg.d/inner.bin", "x");
    WriteFile(dir / "base/plain/p.txt", "p");
    fs::create_directories(dir / "base/empty");
    // 63 adds folder entries with a trailing "/", including "empty/", which has no files; 47 adds
    // only the files found inside the folders.
    EXPECT_EQ(AddAll(dir / "base", dir / "a.zip", "*.*", 63),
              (std::vector<std::string>{"empty/", "pkg.d/", "pkg.d/inner.bin", "plain/", "plain/p.txt"}));
    EXPECT_EQ(AddAll(dir / "base", dir / "b.zip", "*.*", 47),
              (std::vector<std::string>{"pkg.d/inner.bin", "plain/p.txt"}));
    // Other masks test the folder's full path: only "*.d" folders are taken
    // whole; the others are searched for "*.d" files.
    WriteFile(dir / "base/plain/q.d", "q");
    // "pkg.d" matches "*.d" as a folder and is taken whole; "plain" does not, so only its "q.d"
    // file is added and "p.txt" is left out.
    EXPECT_EQ(AddAll(dir / "base", dir / "c.zip", "*.d", 63),
              (std::vector<std::string>{"pkg.d/", "pkg.d/inner.bin", "plain/q.d"}));
}

TEST(AddFiles, ExclusionMasksDropFilesAndFolders)
{
    ScratchDir dir;
    MakeTree(dir / "base");
    TZipArchiver za;
    za.BaseDir = dir / "base";
    za.FileName = dir / "out.zip";
    za.OpenArchiveWithMode(fmCreate);
    za.BeginUpdate();
    // Collects into the pending update: mask list, attributes, two flags, then exclusion masks.
    // The empty exclusion mask matches nothing, since an empty mask fits no file.
    za.CollectDiskFiles({"*.*"}, 47, true, false, {"*.dat", ""});
    za.EndUpdate();
    za.CloseArchive();
    const auto names = ArchiveNames(dir / "out.zip");
    EXPECT_EQ(std::count(names.begin(), names.end(), "B.dat"), 0);
    // Six files pass the scan, and excluding "*.dat" drops B.dat, leaving 6 - 1 = 5.
    EXPECT_EQ(names.size(), 5u);
}

TEST(AddFiles, FileFitsMaskRules)
{
    ScratchDir dir;
    MakeTree(dir / "base");
    // The canonical base keeps the full-path masks below written in the same form as the paths
    // they are compared with.
    const std::string base = fs::canonical(dir / "base").string();
    TZipArchiver za;
    za.BaseDir = base;
    CurrentDirScope cd(base);
    // "*.*" also fits a name that has no dot.
    EXPECT_TRUE(za.FileFitsMask(base + "/noext", "*.*", false));
    EXPECT_TRUE(za.FileFitsMask(base + "/sub/", "*.*", true));
    EXPECT_TRUE(za.FileFitsMask(base + "/sub/c.txt", "*.txt", false));
    // Mask matching ignores letter case.
    EXPECT_TRUE(za.FileFitsMask(base + "/sub/c.txt", "*.TXT", false));
    EXPECT_FALSE(za.FileFitsMask(base + "/sub/c.txt", "*.dat", false));
    // A backslash in a mask stands for the "/" separator, and the relative mask is taken from
    // BaseDir.
    EXPECT_TRUE(za.FileFitsMask(base + "/sub/c.txt", "sub\\c.txt", false));
    EXPECT_TRUE(za.FileFitsMask(base + "/sub/", "sub", true));
    EXPECT_FALSE(za.FileFitsMask(base + "/sub/", "other", true));
    // An empty mask fits nothing.
    EXPECT_FALSE(za.FileFitsMask(base + "/a.txt", "", false));
    // A full path compares the folder exactly.
    EXPECT_TRUE(za.FileFitsMask(base + "/sub/c.txt", base + "/sub/*.txt", false));
    // The folder part of a full-path mask must equal the file's folder, so a file one level deeper
    // is not matched.
    EXPECT_FALSE(za.FileFitsMask(base + "/sub/deeper/d.txt", base + "/sub/*.txt", false));
}

TEST(AddFiles, ResolveMaskPathForms)
{
    ScratchDir dir;
    fs::create_directories(dir / "base");
    const std::string base = fs::canonical(dir / "base").string();
    TZipArchiver za;
    std::string path;
    bool relative = true;
    // An empty mask yields an empty path that is not relative.
    za.ResolveMaskPath("", base, path, relative);
    EXPECT_EQ(path, "");
    EXPECT_FALSE(relative);
    za.ResolveMaskPath("*.txt", base, path, relative);
    EXPECT_EQ(path, base + "/*.txt");
    EXPECT_TRUE(relative);
    // A lone backslash means the base itself; a leading backslash, as in the next case, roots the
    // mask at the base, converting separators to "/".
    za.ResolveMaskPath("\\", base, path, relative);
    EXPECT_EQ(path, base);
    EXPECT_FALSE(relative);
    za.ResolveMaskPath("\\sub\\*.txt", base, path, relative);
    EXPECT_EQ(path, base + "/sub/*.txt");
    // An absolute mask is kept as it is, whatever base is given.
    za.ResolveMaskPath(base + "/*.b3d", "/", path, relative);
    EXPECT_EQ(path, base + "/*.b3d");
    EXPECT_FALSE(relative);
    // A drive-letter mask is absolute too; only its backslashes become "/".
    za.ResolveMaskPath("c:\\x\\*.*", base, path, relative);
    EXPECT_EQ(path, "c:/x/*.*");
    EXPECT_FALSE(relative);
}

TEST(AddFiles, NoCompressionMasksStoreItems)
{
    ScratchDir dir;
    MakeTree(dir / "base");
    TZipArchiver za;
    za.BaseDir = dir / "base";
    za.FileName = dir / "out.zip";
    za.NoCompressionMasks = {"*.dat"};
    za.OpenArchiveWithMode(fmCreate);
    za.AddFiles("*.*", 47, "");
    for (int32_t i = 0; i < za.Count(); ++i)
        EXPECT_EQ(za.Item(i).CentralDir.Method, za.Item(i).StoredName == "B.dat" ? 0 : 8) << za.Item(i).StoredName;
    za.CloseArchive();
}

TEST(AddFiles, OverwriteModesDecideAboutExistingItems)
{
    ScratchDir dir;
    WriteFile(dir / "base/a.txt", "first");
    const std::string file = dir / "base/a.txt";
    // The DOS date goes in the high 16 bits with a zero time in the low half; late is one year
    // after early.
    const uint32_t early = (uint32_t(((2020 - 1980) << 9) | (1 << 5) | 1) << 16); // 2020-01-01 00:00
    const uint32_t late = (uint32_t(((2021 - 1980) << 9) | (1 << 5) | 1) << 16);
    ZAFileSetDateDos(file, early);
    AddAll(dir / "base", dir / "out.zip", "*.*", 47);

    // Reopens the existing archive, adds the file again under the given mode and returns the
    // uncompressed size of the first item, which tells which content it now holds.
    auto addAgain = [&](TZAOverwriteMode mode) {
        TZipArchiver za;
        za.BaseDir = dir / "base";
        za.FileName = dir / "out.zip";
        za.Options.OverwriteMode = mode;
        za.OpenArchive();
        za.AddFiles("*.*", 47, "");
        const uint32_t size = za.Item(0).CentralDir.UncompressedSize;
        za.CloseArchive();
        return size;
    };
    WriteFile(file, "second, longer");
    ZAFileSetDateDos(file, early);
    // Five bytes is "first", the first content; omNever never replaces it.
    EXPECT_EQ(addAgain(omNever), 5u);
    EXPECT_EQ(addAgain(omIfNewer), 5u); // same date-time: kept
    ZAFileSetDateDos(file, late);
    // A later date than the item's makes omIfNewer replace it: "second, longer" is 14 bytes.
    EXPECT_EQ(addAgain(omIfNewer), 14u);
    WriteFile(file, "third");
    // omAlways replaces even an older file, and "third" is again 5 bytes.
    EXPECT_EQ(addAgain(omAlways), 5u);
    // Each replacement takes the place of the item, so the archive never grows past one entry.
    EXPECT_EQ(ArchiveNames(dir / "out.zip").size(), 1u);
}

TEST(AddFiles, NestedUpdatesWriteOnceAtTheOutermostEnd)
{
    ScratchDir dir;
    MakeTree(dir / "base");
    TZipArchiver za;
    za.BaseDir = dir / "base";
    za.FileName = dir / "out.zip";
    za.OpenArchiveWithMode(fmCreate);
    za.BeginUpdate();
    za.AddFiles("*.*", 47, "");
    EXPECT_EQ(za.UpdateCount(), 1);
    // Inside an update nothing reaches the disk; the file made by fmCreate is still empty.
    EXPECT_EQ(fs::file_size(dir / "out.zip"), 0u);
    za.EndUpdate();
    EXPECT_EQ(za.UpdateCount(), 0);
    // After the outermost EndUpdate the file holds more than the 22-byte end record of an empty
    // ZIP.
    EXPECT_GT(fs::file_size(dir / "out.zip"), 22u);
    za.CloseArchive();
    EXPECT_EQ(ArchiveNames(dir / "out.zip").size(), 6u);
}

TEST(AddFiles, ClosedOrReadOnlyArchivesRefuse)
{
    ScratchDir dir;
    MakeTree(dir / "base");
    TZipArchiver za;
    za.BaseDir = dir / "base";
    za.FileName = dir / "out.zip";
    try {
        za.AddFiles("*.*", 47, "");
        FAIL() << "no error";
    } catch (const EZAException& e) {
        // Adding with no open archive fails with this native error.
        EXPECT_EQ(e.NativeError, 13);
    }
    AddAll(dir / "base", dir / "out.zip", "*.*", 47);
    za.OpenArchiveWithMode(fmOpenRead | fmShareDenyNone);
    try {
        za.AddFiles("*.*", 47, "");
        FAIL() << "no error";
    } catch (const EZAException& e) {
        // An archive opened read-only refuses adds with a different native error, and the update
        // count stays 0 after the refusal.
        EXPECT_EQ(e.NativeError, 32);
    }
    EXPECT_EQ(za.UpdateCount(), 0);
    za.CloseArchive();
}

TEST(AddFiles, KeepsTheCurrentFolderAndPassesOutsideChecks)
{
    ScratchDir dir;
    MakeTree(dir / "base");
    const fs::path before = fs::current_path();
    AddAll(dir / "base", dir / "out.zip", "*.*", 47);
    // The scan must leave the process's current folder as it found it.
    EXPECT_EQ(fs::current_path(), before);
    if (HaveTool("unzip")) {
        EXPECT_EQ(RunCommand("unzip -tq '" + dir / "out.zip" + "' >/dev/null"), 0);
    }
    if (HaveTool("7z")) {
        EXPECT_EQ(RunCommand("7z t '" + dir / "out.zip" + "' >/dev/null"), 0);
    }
}

// A name found on disk is never a path: on this system "\" is an ordinary
// character, and "x\..\..\outside.txt" must neither read nor name the file
// beside the folder. Such files are refused one by one; a plain "\" in a
// name is a folder of the archive, read from the file that has that name.
TEST(AddFiles, FoundNamesNeverLeadOutsideTheFolder)
{
    ScratchDir dir;
    WriteFile(dir / "outside.txt", "outside");
    WriteFile(dir / "base/src/x\\..\\..\\outside.txt", "decoy");
    WriteFile(dir / "base/src/d\\..\\../f.txt", "decoy");
    WriteFile(dir / "base/src/a\\b.txt", "plain");
    struct Call {
        std::string base, mask;
        uint16_t attr;
        std::vector<std::string> names, refused;
    };
    const std::string x = "x\\..\\..\\outside.txt";
    // With mask "src" and 63, the folder itself is taken, "x\..\..\outside.txt" is refused, and so
    // are the folder "d\..\.." and its f.txt; with "*.*" and 47 from inside src, no folder is
    // reported, only the two files.
    for (const Call& c : {Call{dir / "base", "src", 63, {"src/", "src/a/b.txt"}, {x, "d\\..\\..", "f.txt"}},
                          Call{dir / "base/src", "*.*", 47, {"a/b.txt"}, {x, "f.txt"}}}) {
        TZipArchiver za;
        za.BaseDir = c.base;
        za.FileName = dir / "out.zip";
        std::vector<std::string> refused;
        za.OnProcessFileFailure = [&](TZABaseArchiver&, const std::string& name, TZAProcessOperation, int32_t native,
                                      int32_t, const std::string&, TZAAction&) {
            EXPECT_EQ(native, ZAErrUnsafeName);
            // Trailing "/" is cut first so that a refused folder reports its own name instead of
            // an empty one.
            refused.push_back(fs::path(name.substr(0, name.find_last_not_of('/') + 1)).filename().string());
        };
        za.OpenArchiveWithMode(fmCreate);
        za.AddFiles(c.mask, c.attr, "");
        // The last item added is always the plain file, whose content "plain" is 5 bytes.
        EXPECT_EQ(za.Item(za.Count() - 1).CentralDir.UncompressedSize, 5u); // "plain"
        za.CloseArchive();
        EXPECT_EQ(ArchiveNames(dir / "out.zip"), c.names);
        EXPECT_EQ(refused, c.refused);
        fs::remove(dir / "out.zip");
    }
    // Without a failure handler the add fails and writes nothing.
    TZipArchiver za;
    za.BaseDir = dir / "base/src";
    za.FileName = dir / "out.zip";
    za.OpenArchiveWithMode(fmCreate);
    // Without OnProcessFileFailure the first refused name throws out of AddFiles.
    EXPECT_THROW(za.AddFiles("*.*", 47, ""), EZAException);
    za.CloseArchive();
    // Nothing was written, so closing leaves no archive file behind.
    EXPECT_FALSE(Exists(dir / "out.zip"));
}
