/*
 * Tests the pieces that turn a self-extracting package back into its parts: finding the trailer's
 * marker near the file's end, reading the installer length it holds, cutting the file into
 * installer and archive, joining archive paths under a target folder, and the private temporary
 * folders files are unpacked into. Packages are built here as installer bytes, then archive bytes,
 * then the trailer PackageTrailer makes from the installer's length. Tests that make unpack
 * folders first point TMPDIR at a scratch folder, so the folders they make land there. The last
 * test reads the section names of the built installer's ELF file.
 */
#include "tests/packager/packtesthelp.h"

#include "installer/kalmiroinstall.h"
#include "installer/kalmiropackage.h"
#include "packager/packageformat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>

using namespace packtest;

namespace {

// Points the system's temporary folder at a scratch folder for one test.
class TempFolderScope {
public:
    explicit TempFolderScope(const std::string& folder)
    {
        const char* old = std::getenv("TMPDIR");
        HadOld = old != nullptr;
        Old = old ? old : "";
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TempFolderScope()
    {
        if (HadOld)
            setenv("TMPDIR", Old.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    // Kept apart from Old so the destructor can tell an unset TMPDIR from an empty one, and unset
    // it rather than leave it empty.
    bool HadOld;
    std::string Old;
};

// The trailer is built from the installer's byte count alone. The path is returned so a test can
// pass it straight on.
std::string MakePackage(const std::string& path, const std::string& installer, const std::string& archive)
{
    WriteFile(path, installer + archive + PackageTrailer(installer.size()));
    return path;
}

} // namespace

TEST(KalmiroPackage, FindsTheMarkerNearTheEnd)
{
    ScratchDir dir;
    const std::string installer(123456, 'I');
    MakePackage(dir / "pkg", installer, "ARCHIVE");
    int64_t end = 0;
    ASSERT_TRUE(FindPackageMarker(dir / "pkg", end));
    // end lies just past the marker: 123456 installer bytes, 7 of "ARCHIVE" and 7 of "$VLPKG$"
    // give 123470.
    EXPECT_EQ(end, int64_t(installer.size() + 7 + 7));
    EXPECT_EQ(ReadInstallerLength(dir / "pkg", end), 123456);

    WriteFile(dir / "bare", installer);
    EXPECT_FALSE(FindPackageMarker(dir / "bare", end));
    EXPECT_FALSE(FindPackageMarker(dir / "missing", end));
    WriteFile(dir / "tiny", "$VLPKG$");
    EXPECT_TRUE(FindPackageMarker(dir / "tiny", end)); // starts 7 bytes before the end
    EXPECT_EQ(end, 7);
    // One byte short of the marker, the text is not found.
    WriteFile(dir / "tiny", "$VLPKG");
    EXPECT_FALSE(FindPackageMarker(dir / "tiny", end));
}

TEST(KalmiroPackage, MarkerTooFarFromTheEndIsNotSeen)
{
    ScratchDir dir;
    // Fifteen digits put the marker 31 bytes before the end.
    WriteFile(dir / "pkg", std::string("xx$VLPKG$123456789012345") + '\0' + "VlIntExt");
    int64_t end = 0;
    EXPECT_FALSE(FindPackageMarker(dir / "pkg", end));
    // Fourteen digits: 30 bytes, still found.
    WriteFile(dir / "pkg2", std::string("xx$VLPKG$12345678901234") + '\0' + "VlIntExt");
    EXPECT_TRUE(FindPackageMarker(dir / "pkg2", end));
    // ... but more digits than the trailer holds cannot be read.
    EXPECT_THROW(ReadInstallerLength(dir / "pkg2", end), std::runtime_error);
}

TEST(KalmiroPackage, BadLengthTextsRaise)
{
    ScratchDir dir;
    int64_t end = 0;
    // The texts are empty, not all digits, signed, and a length beyond the whole 31-byte file:
    // each marker is found, and each reading throws.
    for (const std::string& digits : {std::string(""), std::string("12a4"), std::string("-5"), std::string("99999")}) {
        WriteFile(dir / "pkg", "0123456789" + std::string("$VLPKG$") + digits + '\0' + "VlIntExt");
        ASSERT_TRUE(FindPackageMarker(dir / "pkg", end)) << digits;
        EXPECT_THROW(ReadInstallerLength(dir / "pkg", end), std::runtime_error) << digits;
    }
}

TEST(KalmiroPackage, SplitLeavesBareInstallerAndArchive)
{
    ScratchDir dir;
    const std::string installer = std::string(4096, 'I') + "end";
    const std::string archive = "PK-ARCHIVE-BYTES";
    const std::string pkg = MakePackage(dir / "copy", installer, archive);
    int64_t end = 0;
    ASSERT_TRUE(FindPackageMarker(pkg, end));
    // Cuts the copy in place down to its 4099 installer bytes, which is why the second search of
    // the copy finds no marker.
    SplitPackage(dir / "copy", dir / "files.zip", end);
    EXPECT_EQ(ReadFile(dir / "copy"), installer);
    // The archive and the first 5 + D bytes of the trailer.
    EXPECT_EQ(ReadFile(dir / "files.zip"), archive + "$VLPKG$40");
    int64_t again = 0;
    EXPECT_FALSE(FindPackageMarker(dir / "copy", again));
    // A package that does not exist throws.
    EXPECT_THROW(SplitPackage(dir / "gone", dir / "z.zip", end), std::runtime_error);
}

TEST(KalmiroPackage, JoinedPathsStayInsideTheirFolder)
{
    ScratchDir dir;
    fs::create_directories(dir / "bve/Railway/Object");
    // Names match existing folders whatever their case ("railway\object" finds Railway/Object) and
    // keep their own case where no folder exists yet ("route"); backslashes become separators.
    EXPECT_EQ(JoinPackagePath(dir / "bve", "\\railway\\object\\r\\a.b3d"), dir / "bve/Railway/Object/r/a.b3d");
    EXPECT_EQ(JoinPackagePath(dir / "bve/", "\\railway\\route\\r\\a.csv"), dir / "bve/Railway/route/r/a.csv");
    // A path that climbs out of the folder, or names nothing below it, gives an empty string; a
    // leading slash still stays inside the folder.
    EXPECT_EQ(JoinPackagePath(dir / "bve", "\\..\\..\\etc\\passwd"), "");
    EXPECT_EQ(JoinPackagePath(dir / "bve", "railway/../../x"), "");
    EXPECT_EQ(JoinPackagePath(dir / "bve", "\\"), "");
    EXPECT_EQ(JoinPackagePath(dir / "bve", "/abs/file"), dir / "bve/abs/file");
}

TEST(KalmiroPackage, OnlyOwnUnpackFoldersCountAsPrivate)
{
    ScratchDir dir;
    TempFolderScope tmp(dir.Path);
    TUnpackFolderUse use, second;
    const std::string folder = MakePrivateUnpackFolder(use);
    // A starts-with check against the canonical scratch path; the returned name also ends in a
    // slash, which the write further down relies on.
    EXPECT_EQ(folder.rfind(fs::canonical(dir.Path).string() + "/kalmiro-", 0), 0u) << folder;
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the owner may read, write or enter it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(IsPrivateUnpackFolder(folder));
    EXPECT_NE(MakePrivateUnpackFolder(second), folder);

    // Open to others, named otherwise, elsewhere, or a link: not ours.
    fs::create_directories(dir / "kalmiro-open");
    fs::permissions(dir / "kalmiro-open", fs::perms::owner_all | fs::perms::others_read);
    EXPECT_FALSE(IsPrivateUnpackFolder(dir / "kalmiro-open"));
    fs::create_directories(dir / "other");
    fs::permissions(dir / "other", fs::perms::owner_all);
    EXPECT_FALSE(IsPrivateUnpackFolder(dir / "other"));
    fs::create_directories(dir / "deep/kalmiro-x");
    fs::permissions(dir / "deep/kalmiro-x", fs::perms::owner_all);
    EXPECT_FALSE(IsPrivateUnpackFolder(dir / "deep/kalmiro-x"));
    fs::create_directory_symlink(folder, dir / "kalmiro-link");
    EXPECT_FALSE(IsPrivateUnpackFolder(dir / "kalmiro-link"));

    // Clean-up removes a private folder whole and leaves any other alone.
    WriteFile(folder + "railway/route/r/a.csv", "x");
    WriteFile(dir / "other/route.ini", "x");
    // Both calls return true, yet only the private folder is removed.
    EXPECT_TRUE(RemoveUnpackFolder(folder));
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(RemoveUnpackFolder(dir / "other/"));
    EXPECT_TRUE(Exists(dir / "other/route.ini"));
}

// A folder is in use while its lock is held, whatever process ids say: the
// id of an installer in another process namespace (a sandbox) names no
// process here, or another one.
TEST(KalmiroPackage, UnpackFoldersInUseAreKnownByTheirLock)
{
    ScratchDir dir;
    TempFolderScope tmp(dir.Path);
    TUnpackFolderUse used, ended;
    const std::string inUse = MakePrivateUnpackFolder(used);
    const std::string abandoned = MakePrivateUnpackFolder(ended);
    ended.Release();
    // The owner ids point the other way from the locks: a pid that names no process for the locked
    // folder, and this test's own live pid for the released one. Removal follows the locks.
    WriteUnpackOwner(inUse, 999999999);
    WriteUnpackOwner(abandoned, long(::getpid()));
    RemoveStaleUnpackFolders();
    EXPECT_TRUE(Exists(inUse));
    EXPECT_FALSE(Exists(abandoned));
}

// The installer that every package begins with carries no debug
// information, whatever the build type: a package stays small.
TEST(KalmiroPackage, ProgramFolderInstallerIsSmall)
{
    const std::string elf = ReadFile(VELKAST_PROGRAM_DIR "/kalmiro/kalmiro");
    // The ELF magic and class byte 2 mark a 64-bit file, whose header fields are read below.
    ASSERT_EQ(elf.substr(0, 5), "\x7f" "ELF\x02");
    // Reads n bytes at an offset as a host-order integer, giving 0 when the read would pass the
    // end.
    auto get = [&](uint64_t at, std::size_t n) {
        uint64_t v = 0;
        if (at + n <= elf.size())
            std::memcpy(&v, elf.data() + at, n);
        return v;
    };
    // From the ELF64 header: the section header table offset (0x28) and entry size (0x3A), then
    // the file offset (sh_offset, 0x18 into an entry) of the section-name string table, whose
    // index is at 0x3E.
    const uint64_t sections = get(0x28, 8), size = get(0x3A, 2), names = get(sections + get(0x3E, 2) * size + 0x18, 8);
    // Walks e_shnum (0x3C) headers. The first 4 bytes of each are its name's offset in that table,
    // clamped to the file size so that an offset past the end reads as an empty name.
    for (uint64_t i = 0; i < get(0x3C, 2); ++i) {
        const std::string name = elf.c_str() + std::min<uint64_t>(names + get(sections + i * size, 4), elf.size());
        EXPECT_EQ(name.find("debug"), std::string::npos) << name;
    }
    // 2u << 20 is 2 MiB.
    EXPECT_LT(elf.size(), 2u << 20);
}
