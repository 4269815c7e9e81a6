/*
 * Exercises TZipArchiver reading: whole-archive extraction below BaseDir, overwrite and password
 * handling, filtering by attributes and recursion, testing, deleting, and refusing malformed or
 * unsafe items. Archives come either from MakeArchive (zatesthelp) or from RawZip, which lays out
 * local headers, central entries and the end record byte by byte so that a test can write what the
 * component never would. Each archiver is opened before ExtractFiles, ExtractItem or TestFiles is
 * called. In-memory tests open the archiver first, then swap the stream's Data and call
 * ReadDirectory to parse the new bytes. CodeOf and ExtractCodes turn raised errors and per-item
 * failure reports into native codes that the tests compare.
 */
#include "zip/blockdata.h"
#include "zip/zaarchiver.h"
#include "zip/zafileutil.h"
#include "zip/zatradcrypt.h"

#include "zatesthelp.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

namespace {

using namespace zatest;

// One item for RawZip. data holds the bytes exactly as stored; crc and size describe the
// uncompressed content. Nothing is checked against anything else, so a test can record a wrong
// CRC, a size that disagrees with the data, or a folder attribute on a file.
struct RawEntry {
    std::string name;
    uint16_t method;
    std::string data; // as stored
    uint32_t crc;
    uint32_t size;
    uint32_t attr = faArchive;
    uint16_t flags = 0; // with 8, sizes and CRC follow the data, as streaming writers put them
};

// An archive assembled byte by byte, for items the component would not write.
std::string RawZip(const std::vector<RawEntry>& entries)
{
    // out collects local headers and data; dir collects central entries, each pointing back at its
    // own local header.
    std::string out, dir;
    for (const RawEntry& e : entries) {
        unsigned char h[30] = {};
        const bool streamed = e.flags & 8;
        // The descriptor is built first because its CRC and sizes (bytes 4..15) either fill the
        // local header's bytes 14..25 or, for a streamed item, follow the data.
        unsigned char dd[16];
        ZAPut32(dd, ZADataDescriptorSig);
        ZAPut32(dd + 4, e.crc);
        ZAPut32(dd + 8, uint32_t(e.data.size()));
        ZAPut32(dd + 12, e.size);
        ZAPut32(h, ZALocalHeaderSig);
        ZAPut16(h + 4, 20);
        ZAPut16(h + 6, e.flags);
        ZAPut16(h + 8, e.method);
        // The central entry gets the same fixed DOS date, so the two headers agree on it.
        ZAPut16(h + 12, 0x5B21);
        // A streamed item keeps zero CRC and sizes in its local header; the real values appear
        // only in the trailing descriptor and in the central entry.
        std::memcpy(h + 14, streamed ? std::string(12, '\0').data() : reinterpret_cast<char*>(dd + 4), 12);
        ZAPut16(h + 26, uint16_t(e.name.size()));
        TZACentralHeader c;
        c.Signature = ZACentralHeaderSig;
        c.VersionMadeBy = c.VersionNeeded = 20;
        c.Flags = e.flags;
        c.Method = e.method;
        c.DosDate = 0x5B21;
        c.Crc32 = e.crc;
        c.CompressedSize = uint32_t(e.data.size());
        c.UncompressedSize = e.size;
        c.NameLength = uint16_t(e.name.size());
        c.ExternalAttributes = e.attr;
        // The offset is taken before this item is appended to out, so it points at the item's own
        // local header.
        c.LocalHeaderOffset = uint32_t(out.size());
        unsigned char ch[46];
        c.Store(ch);
        dir += std::string(reinterpret_cast<char*>(ch), 46) + e.name;
        out += std::string(reinterpret_cast<char*>(h), 30) + e.name + e.data;
        if (streamed)
            out += std::string(reinterpret_cast<char*>(dd), 16);
    }
    TZAEndRecord r;
    r.EntriesThisDisk = r.TotalEntries = uint16_t(entries.size());
    r.DirectorySize = uint32_t(dir.size());
    // The central directory starts right after the last item, and the 22-byte end record closes
    // the archive, so there is no comment and nothing in front.
    r.DirectoryOffset = uint32_t(out.size());
    unsigned char er[22];
    r.Store(er);
    return out + dir + std::string(reinterpret_cast<char*>(er), 22);
}

// CRC-32 started from 0, the value that ZIP headers record for the uncompressed bytes.
uint32_t Crc(const std::string& s) { return ZACrc32(0, s.data(), s.size()); }

// zlib format at level 6: a 2-byte header, raw deflate, then a 4-byte Adler-32. Callers take
// substr(2) or cut the last four bytes to get the raw deflate that a ZIP item stores.
std::string ZlibStream(const std::string& data)
{
    uLongf len = compressBound(static_cast<uLong>(data.size()));
    std::string out(len, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 6);
    out.resize(len);
    return out;
}

// Returns the native code of an EZAException raised by fn, or -1 when fn returns normally; other
// exception types pass through to the test.
int32_t CodeOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const EZAException& e) {
        return e.NativeError;
    }
    return -1;
}

// Folder entries end in '/' and carry no data. The 70000-byte and 200000-byte files span several
// reads, and empty.dat checks that a zero-length file is still created.
const std::map<std::string, std::string>& Tree()
{
    static const std::map<std::string, std::string> t = {
        {"route.ini", "[Route]\r\nName=Test\r\n"},
        {"railway/", ""},
        {"railway/object/", ""},
        {"railway/object/x/a.b3d", SampleData(70000)},
        {"railway/route/x/r.csv", std::string(200000, 'w')},
        {"empty.dat", ""},
    };
    return t;
}

// Folders are only checked to exist; files are compared byte for byte.
void ExpectTree(const std::string& base)
{
    for (auto& [name, data] : Tree()) {
        if (name.back() == '/')
            EXPECT_TRUE(std::filesystem::is_directory(base + "/" + name)) << name;
        else
            EXPECT_EQ(ReadFile(base + "/" + name), data) << name;
    }
}

TEST(ZAExtract, WholeArchiveBelowBaseDirWithDatesAndReadOnly)
{
    ScratchDir d;
    MakeArchive(d / "a.zip", d / "src", Tree());
    // A read-only target is replaced (omAlways, ReplaceReadOnly).
    WriteFile(d / "out/route.ini", "stale");
    // The read-only stale copy must still be overwritten by the archive's route.ini.
    ZAFileSetAttr(d / "out/route.ini", faReadOnly);
    TZipArchiver z;
    z.FileName = d / "a.zip";
    z.BaseDir = d / "out";
    z.OpenArchive();
    z.ExtractFiles("*.*", 63, "");
    z.CloseArchive();
    ExpectTree(d / "out");
    // Dates come back to the 2-second precision of DOS times.
    EXPECT_EQ(ZAFileAgeDos(d / "out/railway/object/x/a.b3d"), ZAFileAgeDos(d / "src/railway/object/x/a.b3d"));
}

// Lord Howe Island moves its clock by half an hour, from 02:00 to 02:30 on
// the first Sunday of October: 02:45 there is 15:45 UTC the day before.
TEST(ZAExtract, DatesInAnHourWhoseClockMovesAreExact)
{
    if (!std::filesystem::exists("/usr/share/zoneinfo/Australia/Lord_Howe"))
        GTEST_SKIP() << "no time zone data";
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "Australia/Lord_Howe", 1);
    ::tzset();
    // DOS date packing: years since 1980 in bits 9..15, month in bits 5..8, day in bits 0..4, all
    // moved into the high 16 bits. The time goes in the low bits, with hours shifted by 11 and
    // minutes by 5.
    const uint32_t day = uint32_t((2026 - 1980) << 9 | 10 << 5 | 4) << 16;
    const std::time_t at0245 = ZADosToUnix(day | 2 << 11 | 45 << 5);
    const std::time_t at0410 = ZADosToUnix(day | 4 << 11 | 10 << 5);
    // TZ is restored before any assertion runs, so a failing check cannot leave the zone changed
    // for later tests.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_EQ(at0245, std::time_t(1791042300));
    // 02:45 already lies after the half-hour jump, so the 85-minute wall-clock gap to 04:10 is
    // also the real gap.
    EXPECT_EQ(at0410, std::time_t(1791042300 + 85 * 60));
}

TEST(ZAExtract, OverwriteModes)
{
    ScratchDir d;
    MakeArchive(d / "a.zip", d / "src", {{"a.txt", "from archive"}});
    WriteFile(d / "out/a.txt", "on disk");
    TZipArchiver z;
    z.FileName = d / "a.zip";
    z.BaseDir = d / "out";
    z.OpenArchive();
    z.Options.OverwriteMode = omNever;
    z.ExtractFiles("*.*", 63, "");
    EXPECT_EQ(ReadFile(d / "out/a.txt"), "on disk");
    // Same date-time: omIfNewer passes over, a strictly older disk file is replaced.
    ZAFileSetDateDos(d / "out/a.txt", z.Item(0).CentralDir.DosDateTime());
    z.Options.OverwriteMode = omIfNewer;
    z.ExtractFiles("*.*", 63, "");
    EXPECT_EQ(ReadFile(d / "out/a.txt"), "on disk");
    // Going through Unix time moves the disk date one hour earlier, so the archive copy is newer
    // and replaces it.
    ZAFileSetDateDos(d / "out/a.txt", ZAUnixToDos(ZADosToUnix(z.Item(0).CentralDir.DosDateTime()) - 3600));
    z.ExtractFiles("*.*", 63, "");
    EXPECT_EQ(ReadFile(d / "out/a.txt"), "from archive");
    // Prompt: declined keeps the file.
    WriteFile(d / "out/a.txt", "on disk");
    z.Options.OverwriteMode = omPrompt;
    std::string asked;
    // The handler receives the item name and the full target path; setting confirm to false keeps
    // the disk file.
    z.OnConfirmOverwrite = [&](TZABaseArchiver&, const std::string& src, std::string& dest, bool& confirm) {
        asked = src + "|" + dest;
        confirm = false;
    };
    z.ExtractFiles("*.*", 63, "");
    EXPECT_EQ(ReadFile(d / "out/a.txt"), "on disk");
    EXPECT_EQ(asked, "a.txt|" + (d / "out/a.txt"));
}

TEST(ZAExtract, AttributesAndRecurseSelectItems)
{
    ScratchDir d;
    {
        TZipArchiver z;
        z.FileName = d / "a.zip";
        z.OpenArchive();
        z.BeginUpdate();
        // AddStream returns the new item's index, and its attributes are changed before EndUpdate
        // so that the hidden bit is written to the archive.
        int32_t h = z.AddStream("hidden.txt", std::make_shared<TZAMemoryStream>(std::string("h")), true);
        z.DirManager()->Directory().GetItemPtr(h).CentralDir.ExternalAttributes = faArchive | faHidden;
        z.AddStream("a/b.txt", std::make_shared<TZAMemoryStream>(std::string("b")), true);
        z.AddStream("b.txt", std::make_shared<TZAMemoryStream>(std::string("top")), true);
        z.EndUpdate();
    }
    TZipArchiver z;
    z.FileName = d / "a.zip";
    z.BaseDir = d / "out";
    z.OpenArchive();
    // Clearing faHidden from the search attributes leaves out only hidden.txt; the item inside a/
    // is still found.
    z.ExtractFiles("*.*", faAnyFile & ~faHidden, "");
    EXPECT_FALSE(Exists(d / "out/hidden.txt"));
    EXPECT_TRUE(Exists(d / "out/a/b.txt"));
    std::filesystem::remove_all(d / "out");
    // Without Recurse, "*.*" matches only items stored without a folder path.
    z.Options.Recurse = false;
    z.ExtractFiles("*.*", 63, "");
    EXPECT_TRUE(Exists(d / "out/hidden.txt"));
    EXPECT_TRUE(Exists(d / "out/b.txt"));
    EXPECT_FALSE(Exists(d / "out/a/b.txt"));

    TZAArchiveItem item;
    z.Options.Recurse = true;
    ASSERT_TRUE(z.FindFirst("A/*.TXT", item, 63, ""));
    EXPECT_EQ(item.FileName, "b.txt");
    EXPECT_EQ(item.StoredPath, "a\\");
    EXPECT_EQ(item.UncompressedSize, 1u);
    EXPECT_EQ(item.Crc32, Crc("b"));
    EXPECT_FALSE(z.FindNext(item));
    EXPECT_TRUE(z.FindFirst("b.txt", item, 63, ""));
    EXPECT_EQ(item.StoredPath, "");
}

TEST(ZAExtract, DamagedItemsRaiseCodeEightOrAreKept)
{
    ScratchDir d;
    std::string data = SampleData(100000);
    MakeArchive(d / "a.zip", d / "src", {{"a.bin", data}});
    std::string bytes = ReadFile(d / "a.zip");
    // The 30-byte local header plus the 5-byte name "a.bin", plus half of the compressed size read
    // at local offset 18, lands inside the deflated data; one flipped bit there breaks the CRC.
    bytes[30 + 5 + Get32(bytes, 18) / 2] ^= 0x40;
    WriteFile(d / "bad.zip", bytes);
    TZipArchiver z;
    z.Name = "ZipArchiver1";
    z.FileName = d / "bad.zip";
    z.BaseDir = d / "out";
    z.OpenArchive();
    try {
        z.ExtractFiles("*.*", 63, "");
        FAIL() << "no exception";
    } catch (const EZAException& e) {
        EXPECT_EQ(e.NativeError, 8);
        EXPECT_STREQ(e.what(), "ZipArchiver1: Invalid check sum of file - Native error: 00008");
    }
    // Nothing half-written stays, and an existing file survives the failure.
    EXPECT_TRUE(std::filesystem::is_empty(d / "out"));
    WriteFile(d / "out/a.bin", "precious");
    // The same damage with a file already on disk must leave that file untouched.
    EXPECT_EQ(CodeOf([&] { z.ExtractFiles("*.*", 63, ""); }), 8);
    EXPECT_EQ(ReadFile(d / "out/a.bin"), "precious");
    // With ExtractCorruptedFiles the damaged data are written at full length, and no temporary or
    // second file stays beside it.
    z.ExtractCorruptedFiles = true;
    z.ExtractFiles("*.*", 63, "");
    EXPECT_EQ(std::filesystem::file_size(d / "out/a.bin"), data.size());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d / "out"), {}), 1);

    // A stored item whose recorded CRC is wrong.
    WriteFile(d / "crc.zip", RawZip({{"s.txt", 0, "stored", Crc("stored") ^ 1, 6}}));
    TZipArchiver s;
    s.FileName = d / "crc.zip";
    s.OpenArchive();
    TZAMemoryStream out;
    EXPECT_EQ(CodeOf([&] { s.ExtractItem(0, out); }), 8);
    // This one-item archive has no index 1, which gives native code 16.
    EXPECT_EQ(CodeOf([&] { s.ExtractItem(1, out); }), 16);
}

TEST(ZAExtract, NoMoreOutputThanTheItemDeclares)
{
    ScratchDir d;
    // 4 MiB of zeros inflate from a small stream, while the item claims only 10 bytes.
    std::string zeros(4 << 20, '\0');
    std::string z = ZlibStream(zeros);
    WriteFile(d / "bomb.zip", RawZip({{"z.bin", 8, z.substr(2), Crc(zeros), 10}}));
    TZipArchiver a;
    a.FileName = d / "bomb.zip";
    a.BaseDir = d / "out";
    a.ExtractCorruptedFiles = true;
    a.OpenArchive();
    a.ExtractFiles("*.*", 63, "");
    // Output may exceed the declared 10 bytes by at most 262144, far below the 4 MiB that the
    // stream holds.
    EXPECT_LE(std::filesystem::file_size(d / "out/z.bin"), 10u + 262144u);
}

TEST(ZAExtract, ReadsDeflateWithAndWithoutAdlerTrailer)
{
    std::string data = SampleData(50000);
    std::string zs = ZlibStream(data);
    // substr(2) keeps zlib's Adler-32 after the deflate data; substr(2, size - 6) drops both
    // header and trailer, leaving raw deflate.
    std::string withTrailer = zs.substr(2);
    std::string raw = zs.substr(2, zs.size() - 6);
    TZipArchiver z;
    z.SetInMemory(true);
    z.OpenArchive();
    // In memory, the stream's Data is replaced and ReadDirectory parses the new bytes as the
    // archive.
    TZAMemoryStream* s = static_cast<TZAMemoryStream*>(z.ArchiveStream());
    s->Data = RawZip({{"t.bin", 8, withTrailer, Crc(data), uint32_t(data.size())},
                      {"r.bin", 8, raw, Crc(data), uint32_t(data.size())},
                      {"cut.bin", 8, raw.substr(0, raw.size() / 2), Crc(data), uint32_t(data.size())}});
    z.DirManager()->ReadDirectory();
    ASSERT_EQ(z.Count(), 3);
    TZAMemoryStream a, b, c;
    z.ExtractItem(0, a);
    z.ExtractItem(1, b);
    EXPECT_EQ(a.Data, data);
    EXPECT_EQ(b.Data, data);
    // A deflate stream cut in half cannot produce the declared bytes and fails with code 8.
    EXPECT_EQ(CodeOf([&] { z.ExtractItem(2, c); }), 8);
}

// A wrong password for the archive's first item that its check byte refuses
// too: one wrong password in 256 passes that check by chance.
std::string RefusedPassword(const std::string& archive)
{
    const std::string bytes = ReadFile(archive);
    // The 12-byte encryption header follows the 30-byte local header, the name (length at offset
    // 26) and the extra field (length at offset 28).
    const std::size_t header = 30 + Get16(bytes, 26) + Get16(bytes, 28);
    // The check byte is the top byte of the CRC stored at local offset 14.
    const uint8_t check = uint8_t(Get32(bytes, 14) >> 24);
    // Tries "wrong0", "wrong1" and so on, returning the first candidate whose decrypted twelfth
    // header byte differs from the check byte; that is usually the first one.
    for (int n = 0;; ++n) {
        const std::string candidate = "wrong" + std::to_string(n);
        std::string head = bytes.substr(header, 12);
        // A fresh cipher for each candidate, since decryption advances the keys.
        TZATradCrypt(candidate).Decrypt(head.data(), head.size());
        if (uint8_t(head[11]) != check)
            return candidate;
    }
}

TEST(ZAExtract, PasswordFromPropertyEventOrSkip)
{
    ScratchDir d;
    MakeArchive(d / "e.zip", d / "src", {{"secret.txt", SampleData(5000)}}, "Gleis 7!");
    const std::string wrong = RefusedPassword(d / "e.zip");
    TZipArchiver z;
    z.FileName = d / "e.zip";
    z.BaseDir = d / "out";
    z.OpenArchive();
    // A correct Password property means the handler is never asked.
    z.Password = "Gleis 7!";
    int asked = 0;
    z.OnPassword = [&](TZABaseArchiver&, const std::string& name, std::string& pw, bool& skip) {
        ++asked;
        EXPECT_EQ(name, "secret.txt");
        pw = "Gleis 7!";
        skip = false;
    };
    z.ExtractFiles("*.*", 63, "");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ReadFile(d / "out/secret.txt"), SampleData(5000));
    std::filesystem::remove(d / "out/secret.txt");
    // The wrong password fails the check byte, so OnPassword is asked once, and the password it
    // supplies replaces the Password property.
    z.Password = wrong;
    z.ExtractFiles("*.*", 63, "");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(z.Password, "Gleis 7!");
    EXPECT_EQ(ReadFile(d / "out/secret.txt"), SampleData(5000));
    // No handler, no dialog: the prompt counts as cancelled; the item is
    // left out, which is an error of its own (never a success), and an
    // existing file stays as it was.
    z.OnPassword = nullptr;
    z.Password = wrong;
    WriteFile(d / "out/secret.txt", "mine");
    EXPECT_EQ(CodeOf([&] { z.ExtractFiles("*.*", 63, ""); }), ZAErrNoPassword);
    EXPECT_EQ(ReadFile(d / "out/secret.txt"), "mine");
    std::filesystem::remove(d / "out/secret.txt");
    // With the target file gone the result is the same error, not a silent skip.
    EXPECT_EQ(CodeOf([&] { z.ExtractFiles("*.*", 63, ""); }), ZAErrNoPassword);
    EXPECT_EQ(CodeOf([&] { z.TestFiles("*.*", 63, ""); }), ZAErrNoPassword);
    TZAMemoryStream kept;
    // ExtractItem, like TestFiles, reports the missing password instead of writing nothing without
    // an error.
    EXPECT_EQ(CodeOf([&] { z.ExtractItem(0, kept); }), ZAErrNoPassword);
    EXPECT_FALSE(Exists(d / "out/secret.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(d / "out"));
}

TEST(ZAExtract, NamesLeavingTheBaseFolderAreRefused)
{
    ScratchDir d;
    {
        TZipArchiver z;
        z.FileName = d / "evil.zip";
        z.OpenArchive();
        z.BeginUpdate();
        // Four names leave the base folder: a parent step, an absolute path, a drive prefix, and a
        // climb out through a subfolder; ok.txt is stored last.
        for (const char* n : {"../evil1.txt", "/tmp/evil2.txt", "C:evil3.txt", "a/../../evil4.txt", "ok.txt"})
            z.AddStream(n, std::make_shared<TZAMemoryStream>(std::string("x")), true);
        z.EndUpdate();
    }
    TZipArchiver z;
    z.FileName = d / "evil.zip";
    // The base folder is nested one level, so a single "../" would land in out and be visible
    // there.
    z.BaseDir = d / "out/in";
    z.OpenArchive();
    std::vector<std::string> refused;
    z.OnProcessFileFailure = [&](TZABaseArchiver&, const std::string& name, TZAProcessOperation op, int32_t native,
                                 int32_t, const std::string&, TZAAction& action) {
        EXPECT_EQ(op, poExtract);
        EXPECT_EQ(native, ZAErrUnsafeName);
        refused.push_back(name);
        // faSkip moves on to the next item, so all four refusals are reported and ok.txt is still
        // written.
        action = faSkip;
    };
    z.ExtractFiles("*.*", 63, "");
    EXPECT_EQ(refused.size(), 4u);
    EXPECT_TRUE(Exists(d / "out/in/ok.txt"));
    EXPECT_FALSE(Exists(d / "out/evil1.txt"));
    EXPECT_FALSE(Exists(d / "out/evil4.txt"));
    EXPECT_FALSE(Exists("/tmp/evil2.txt"));
    // Abort stops at the first one.
    refused.clear();
    std::filesystem::remove(d / "out/in/ok.txt");
    z.OnProcessFileFailure = [&](TZABaseArchiver&, const std::string& name, TZAProcessOperation, int32_t, int32_t,
                                 const std::string&, TZAAction& action) {
        refused.push_back(name);
        // faAbort ends the run at the first refused item, before ok.txt, which is stored last.
        action = faAbort;
    };
    z.ExtractFiles("*.*", 63, "");
    EXPECT_EQ(refused.size(), 1u);
    EXPECT_FALSE(Exists(d / "out/in/ok.txt"));
    // Without a handler the refusal ends the extraction with the error.
    z.OnProcessFileFailure = nullptr;
    EXPECT_EQ(CodeOf([&] { z.ExtractFiles("*.*", 63, ""); }), ZAErrUnsafeName);
    // Without CreateDirs only the last part is used, which is safe.
    z.Options.CreateDirs = false;
    z.ExtractFiles("*evil4*", 63, "");
    // The climbing name reduces to its last part, evil4.txt, inside the base folder.
    EXPECT_TRUE(Exists(d / "out/in/evil4.txt"));
}

TEST(ZAExtract, FailedTestRemovesItsTemporaryFile)
{
    ScratchDir d;
    std::filesystem::create_directories(d / "tmp");
    // The first item's recorded CRC is wrong; the second is sound.
    WriteFile(d / "crc.zip", RawZip({{"s.txt", 0, "stored", Crc("stored") ^ 1, 6},
                                     {"g.txt", 0, "good", Crc("good"), 4}}));
    TZipArchiver z;
    z.FileName = d / "crc.zip";
    // TempDir is pointed at a folder of its own, so that folder's emptiness afterwards shows that
    // the failed item's temporary file was removed.
    z.TempDir = d / "tmp";
    z.OpenArchive();
    std::vector<std::string> failed;
    z.OnProcessFileFailure = [&](TZABaseArchiver&, const std::string& name, TZAProcessOperation op, int32_t native,
                                 int32_t, const std::string&, TZAAction&) {
        EXPECT_EQ(op, poTest);
        EXPECT_EQ(native, 8);
        failed.push_back(name);
    };
    z.TestFiles("*.*", 63, "");
    EXPECT_EQ(failed, std::vector<std::string>{"s.txt"});
    EXPECT_TRUE(std::filesystem::is_empty(d / "tmp"));
}

TEST(ZAExtract, TruncatedOrCorruptArchivesFailCleanly)
{
    std::string zip;
    {
        TZipArchiver z;
        z.SetInMemory(true);
        // Only a.txt is encrypted with "pw"; the password is cleared before the folder and d/b.txt
        // are added.
        z.Password = "pw";
        z.OpenArchive();
        z.BeginUpdate();
        z.AddStream("a.txt", std::make_shared<TZAMemoryStream>(SampleData(3000)), true);
        z.Password.clear();
        z.AddStream("d/", nullptr, false);
        z.AddStream("d/b.txt", std::make_shared<TZAMemoryStream>(SampleData(2000, 3)), true);
        z.EndUpdate();
        zip = static_cast<TZAMemoryStream*>(z.ArchiveStream())->Data;
    }
    // Every EZAException is swallowed; what must hold is that no item yields more than 3000 bytes,
    // the size of the largest item, and that nothing else escapes.
    auto tryAll = [](const std::string& bytes) {
        TZipArchiver z;
        z.SetInMemory(true);
        z.Password = "pw";
        try {
            z.OpenArchive();
            static_cast<TZAMemoryStream*>(z.ArchiveStream())->Data = bytes;
            z.DirManager()->ReadDirectory();
            for (int32_t i = 0; i < z.Count(); ++i) {
                TZAMemoryStream out;
                try {
                    z.ExtractItem(i, out);
                } catch (const EZAException&) {
                }
                EXPECT_LE(out.Data.size(), 3000u);
            }
        } catch (const EZAException&) {
        }
    };
    // Every prefix of the archive, in steps of 7 bytes starting from the empty one.
    for (std::size_t cut = 0; cut < zip.size(); cut += 7)
        tryAll(zip.substr(0, cut));
    uint32_t x = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string bad = zip;
        for (int k = 0; k < 4; ++k) {
            // A linear congruential generator with a fixed seed makes the same 300 damaged copies
            // on every run. Each round overwrites 4 bytes, taking the position from the middle
            // bits and the value from the top byte.
            x = x * 1103515245u + 12345u;
            bad[(x >> 8) % bad.size()] = char(x >> 24);
        }
        tryAll(bad);
    }
}

TEST(ZAExtract, CancelAtFileStartPassesItemsOver)
{
    ScratchDir d;
    MakeArchive(d / "a.zip", d / "src", {{"a.txt", "a"}, {"b.txt", "b"}});
    TZipArchiver z;
    z.FileName = d / "a.zip";
    z.BaseDir = d / "out";
    z.OpenArchive();
    z.OnFileProgress = [](TZABaseArchiver&, const std::string& name, double, TZAProcessOperation,
                          TZAProgressPhase phase, bool& cancel) {
        // cancel is assigned at every item start, so it is true for a.txt and false again for
        // b.txt.
        if (phase == ppStart)
            cancel = name == "a.txt";
    };
    z.ExtractFiles("*.*", 63, "");
    EXPECT_FALSE(Exists(d / "out/a.txt"));
    EXPECT_TRUE(Exists(d / "out/b.txt"));
}

TEST(ZAExtract, DeleteFilesRewritesArchive)
{
    ScratchDir d;
    MakeArchive(d / "a.zip", d / "src", Tree());
    TZipArchiver z;
    z.FileName = d / "a.zip";
    z.OpenArchive();
    // Only a.b3d matches "*.b3d", so the rewritten archive holds one item fewer.
    z.DeleteFiles("*.b3d", 63, "");
    EXPECT_EQ(z.Count(), int32_t(Tree().size()) - 1);
    z.CloseArchive();
    // The rewritten archive is checked by unzip only where unzip is installed.
    if (HaveTool("unzip")) {
        EXPECT_EQ(RunTool("unzip -tq '" + (d / "a.zip") + "'"), 0);
    }
}

} // namespace

namespace {

// Extracts the archive bytes below base; the native codes its items failed
// with (and their messages).
std::vector<int32_t> ExtractCodes(const std::string& zip, const std::string& base,
                                  std::vector<std::string>* messages = nullptr, uint32_t searchAttr = 63)
{
    // Writes the bytes to base + ".zip", then extracts them below base, opened read-only. The
    // handler leaves action as given. Codes come back in the order the failures were reported,
    // with messages (when asked for) in the same order; an empty result means no item reported a
    // failure.
    WriteFile(base + ".zip", zip);
    TZipArchiver z;
    z.FileName = base + ".zip";
    z.BaseDir = base;
    std::vector<int32_t> codes;
    z.OnProcessFileFailure = [&](TZABaseArchiver&, const std::string&, TZAProcessOperation, int32_t native, int32_t,
                                 const std::string& message, TZAAction&) {
        codes.push_back(native);
        if (messages)
            messages->push_back(message);
    };
    z.OpenArchiveWithMode(fmOpenRead);
    z.ExtractFiles("*.*", searchAttr, "");
    return codes;
}

} // namespace

TEST(ZAExtract, DamagedItemsAndUnknownFormatsGetTheirOwnMessages)
{
    ScratchDir d;
    const std::string hello = "hello";
    const std::string one = RawZip({{"a.txt", 0, hello, Crc(hello), 5}});
    // The single central entry starts before the 22-byte end record, its own 46 bytes and the
    // 5-byte name "a.txt".
    const std::size_t dirAt = one.size() - 22 - 46 - 5;
    std::string outside = one, noLocal = one, tooLong = one;
    // Central offset 42 is the local header offset; 100000 points past the end of the file.
    ZAPut32(reinterpret_cast<unsigned char*>(outside.data()) + dirAt + 42, 100000);
    // The local header no longer starts with its signature.
    noLocal[0] = 'X';
    // Central offset 20 is the compressed size; 100000 bytes would reach past the data the file
    // holds.
    ZAPut32(reinterpret_cast<unsigned char*>(tooLong.data()) + dirAt + 20, 100000);
    EXPECT_EQ(ExtractCodes(outside, d / "o"), std::vector<int32_t>{ZAErrLocalHeader});
    EXPECT_EQ(ExtractCodes(noLocal, d / "o"), std::vector<int32_t>{ZAErrLocalHeader});
    EXPECT_EQ(ExtractCodes(tooLong, d / "o"), std::vector<int32_t>{ZAErrDataOutside});
    // Method 99 without its AES field, and a method nobody here knows: the
    // data are no block item either, so nothing asks for a password.
    const std::string noise = SampleData(80, 9);
    // Method 99 without its AES field, and method 14: both fail with ZAErrMethod, because neither
    // carries a block header.
    EXPECT_EQ(ExtractCodes(RawZip({{"b.bin", 99, noise, Crc(noise), 80}, {"c.bin", 14, noise, Crc(noise), 80}}),
                           d / "o"),
              (std::vector<int32_t>{ZAErrMethod, ZAErrMethod}));
    // Any other method carrying a sound block header is read as a block item.
    std::string block(BlockHeaderSize, '\0');
    // A block header laid out as zip/blockdata.h declares, with BlockCipherNone, followed by a
    // little-endian length of 5 and the five bytes of "hello".
    auto* b = reinterpret_cast<unsigned char*>(block.data());
    ZAPut32(b, 5);
    ZAPut32(b + 8, 5);
    ZAPut32(b + 16, 1);
    ZAPut16(b + 22, BlockCipherNone);
    block += std::string("\5\0\0\0", 4) + hello;
    // Method 5 carrying that header is read as a block item, extracted without any failure report.
    EXPECT_TRUE(ExtractCodes(RawZip({{"blk.txt", 5, block, Crc(hello), 5}}), d / "blk").empty());
    EXPECT_EQ(ReadFile(d / "blk/blk.txt"), hello);
    // Nameless items are refused, not skipped.
    EXPECT_EQ(ExtractCodes(RawZip({{"", 0, hello, Crc(hello), 5}, {std::string("\0x", 2), 0, hello, Crc(hello), 5}}),
                           d / "n"),
              (std::vector<int32_t>{ZAErrUnsafeName, ZAErrUnsafeName}));
}

TEST(ZAExtract, NoItemIsDroppedOrMisnamedSilently)
{
    ScratchDir d;
    const std::string data(15000, 'x'), hello = "hello";
    // The folder attribute on an item with data: a file all the same.
    // Files only (no folder bit asked for) finds it too.
    for (uint32_t attr : {63u, 47u}) {
        const std::string out = d / ("a" + std::to_string(attr));
        EXPECT_TRUE(ExtractCodes(RawZip({{"route.csv", 0, data, Crc(data), 15000, faDirectory}}), out, nullptr, attr)
                        .empty());
        EXPECT_EQ(ReadFile(out + "/route.csv"), data);
    }
    // A folder name with data; a central name that the local header does
    // not share; names with control characters, and none.
    std::string renamed = RawZip({{"b.txt", 0, hello, Crc(hello), 5}});
    // The central name "b.txt" sits just before the 22-byte end record; its first byte becomes
    // 'c', while the local header keeps "b.txt".
    renamed[renamed.size() - 22 - 5] = 'c';
    std::vector<std::string> messages;
    // messages accumulates across the three calls: index 0 comes from this call, 1 from the
    // renamed item, and 2 to 4 from the three unsafe names.
    EXPECT_EQ(ExtractCodes(RawZip({{"dir/", 0, hello, Crc(hello), 5, faDirectory}}), d / "b", &messages),
              std::vector<int32_t>{ZAErrFolderData});
    EXPECT_EQ(ExtractCodes(renamed, d / "b", &messages), std::vector<int32_t>{ZAErrNameMismatch});
    EXPECT_EQ(ExtractCodes(RawZip({{"esc\x1B[2J.txt", 0, hello, Crc(hello), 5},
                                   {"new\nline.txt", 0, hello, Crc(hello), 5},
                                   {"", 0, hello, Crc(hello), 5}}),
                           d / "b", &messages),
              (std::vector<int32_t>{ZAErrUnsafeName, ZAErrUnsafeName, ZAErrUnsafeName}));
    EXPECT_NE(messages[0].find("folder but holds data"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("\"c.txt\": its local header gives it another name"), std::string::npos) << messages[1];
    EXPECT_NE(messages[2].find("\"esc\\x1B[2J.txt\" holds control characters"), std::string::npos) << messages[2];
    EXPECT_NE(messages[4].find("Item name \"\" is empty"), std::string::npos) << messages[4];
    // None of the failed items leaves anything below the folder.
    EXPECT_TRUE(std::filesystem::is_empty(d / "b"));
    // A folder misnamed in its local header; "d/./x.txt" for "d/x.txt".
    std::string folder =
        RawZip({{"Railway/", 0, "", 0, 0}, {"d/x.txt", 0, hello, Crc(hello), 5}, {"d/./x.txt", 0, "", 0, 0}});
    // rfind finds the central copy of "Railway/", and its sixth byte becomes 'q', so only the
    // local header still says Railway.
    folder[folder.rfind("Railway/") + 5] = 'q';
    EXPECT_EQ(ExtractCodes(folder, d / "m"), (std::vector<int32_t>{ZAErrNameMismatch, ZAErrSameTarget}));
    EXPECT_EQ(ReadFile(d / "m/d/x.txt"), hello);
    EXPECT_FALSE(Exists(d / "m/Railwqy"));
    // A zero byte would hide the rest of a name; one at its very end only
    // ends it.
    EXPECT_EQ(ExtractCodes(RawZip({{std::string("safe.txt\0/../../x", 17), 0, hello, Crc(hello), 5},
                                   {std::string("b.txt\0", 6), 0, hello, Crc(hello), 5}}),
                           d / "z"),
              std::vector<int32_t>{ZAErrUnsafeName});
    EXPECT_FALSE(Exists(d / "z/safe.txt"));
    EXPECT_EQ(ReadFile(d / "z/b.txt"), hello);
}

// A name ending in "/" with size 0 is a folder whatever its method and
// compressed size: Java writes each folder as an empty deflate stream after
// its header (and sizes and CRC behind it), and so does Python's zipfile for
// writestr("dir/", b"") in a deflated archive. Data in a folder still fail,
// also where the size says 0 and only the data tell.
TEST(ZAExtract, FolderEntriesAreFoldersWhateverTheirMethod)
{
    ScratchDir d;
    const std::string hello = "hello", packed = ZlibStream(hello).substr(2);
    // 0x808 sets bit 3 (sizes in a trailing descriptor) and bit 11 (UTF-8 name). "\x03\x00" is an
    // empty final deflate block. lib/ has no folder attribute, so its trailing slash and size 0
    // alone make it a folder.
    const std::string zip = RawZip({{"lib/", 8, std::string("\x03\x00", 2), 0, 0, 0, 0x808},
                                    {"lib/a.txt", 8, packed, Crc(hello), 5, 0, 0x808},
                                    {"py/", 8, std::string("\x03\x00", 2), 0, 0, faDirectory}});
    EXPECT_TRUE(ExtractCodes(zip, d / "ok").empty());
    EXPECT_TRUE(std::filesystem::is_directory(d / "ok/py"));
    EXPECT_EQ(ReadFile(d / "ok/lib/a.txt"), hello);
    const std::string bad =
        RawZip({{"deflated/", 8, packed, Crc(hello), 0, faDirectory}, {"stored/", 0, hello, Crc(hello), 0}});
    EXPECT_EQ(ExtractCodes(bad, d / "bad"), (std::vector<int32_t>{ZAErrFolderData, ZAErrFolderData}));
}

// Memory running out while an item is read fails that item with the
// engine's own error; no std::bad_alloc leaves the component.
TEST(ZAExtract, AllocationFailureIsAnItemError)
{
    ScratchDir d;
    MakeArchive(d / "a.zip", d / "src", {{"a.txt", "a"}, {"b.txt", "b"}});
    TZipArchiver z;
    z.FileName = d / "a.zip";
    z.BaseDir = d / "out";
    z.OpenArchiveWithMode(fmOpenRead);
    // bad_alloc raised during a.txt's processing must surface as ZAErrNoMemory, and the partly
    // written a.txt must be removed.
    z.OnFileProgress = [](TZABaseArchiver&, const std::string& name, double, TZAProcessOperation,
                          TZAProgressPhase phase, bool&) {
        if (phase == ppProcess && name == "a.txt")
            throw std::bad_alloc();
    };
    EXPECT_EQ(CodeOf([&] { z.ExtractFiles("*.*", 63, ""); }), ZAErrNoMemory);
    EXPECT_FALSE(Exists(d / "out/a.txt"));
    // Outside any one item, the whole operation fails the same way.
    z.OnFileProgress = nullptr;
    // Thrown at the start of the whole operation, before any item, bad_alloc fails TestFiles with
    // the same code.
    z.OnOverallProgress = [](TZABaseArchiver&, double, TZAProcessOperation, TZAProgressPhase phase, bool&) {
        if (phase == ppStart)
            throw std::bad_alloc();
    };
    EXPECT_EQ(CodeOf([&] { z.TestFiles("*.*", 63, ""); }), ZAErrNoMemory);
}

TEST(ZAExtract, OverlapThroughTheLocalExtraLengthIsRefused)
{
    const std::string data = "0123456789";
    std::string zip = RawZip({{"a", 0, data, Crc(data), 10}, {"b", 0, data, Crc(data), 10}});
    // Local offset 28 is the first item's extra length. Set to 12, its data would span bytes
    // 43..52 and cover the second local header at 41 (30 + 1 + 10), which ReadDirectory refuses.
    ZAPut16(reinterpret_cast<unsigned char*>(zip.data()) + 28, 12);
    TZipArchiver z;
    z.SetInMemory(true);
    z.OpenArchive();
    static_cast<TZAMemoryStream*>(z.ArchiveStream())->Data = zip;
    EXPECT_EQ(CodeOf([&] { z.DirManager()->ReadDirectory(); }), ZAErrOverlap);
}

TEST(ZAExtract, CaseOfFoldersAndAFullDisk)
{
    ScratchDir d;
    // DIR/x.txt and dir/y.txt name folders that differ only in case.
    MakeArchive(d / "a.zip", d / "src", {{"DIR/x.txt", "x"}, {"dir/y.txt", "y"}});
    TZipArchiver z;
    z.FileName = d / "a.zip";
    z.BaseDir = d / "out";
    z.OpenArchiveWithMode(fmOpenRead);
    z.ExtractFiles("*.*", 63, "");
    // Folders that differ only in case are one folder.
    EXPECT_EQ(ReadFile(d / "out/DIR/y.txt"), "y");
    EXPECT_FALSE(Exists(d / "out/dir"));
    // A full disk is said to be one.
    auto full = TZAFileStream::Open("/dev/full", fmOpenWrite);
    ASSERT_TRUE(full);
    try {
        z.ExtractItem(0, *full);
        FAIL() << "no error";
    } catch (const EZAException& e) {
        EXPECT_EQ(e.NativeError, ZAErrWrite);
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos) << e.what();
    }
}

// A read-only item loses the write bits of the mode the system gives a new
// file, nothing more: the umask and a default ACL of the folder hold.
TEST(ZAExtract, ReadOnlyItemsTakeTheModeTheSystemGives)
{
    ScratchDir d;
    // ro carries faReadOnly; rw carries the default faArchive.
    const std::string zip = RawZip({{"ro", 0, "r", Crc("r"), 1, faReadOnly}, {"rw", 0, "w", Crc("w"), 1}});
    // Without an ACL, umask 027 gives 0666 & ~027 = 0640, and read-only drops the write bits to
    // 0440. With a default ACL the umask is ignored: g::rw gives 0660 and 0440, and g::r gives
    // 0640 and 0440, even under 077.
    for (auto [acl, mask, ro, rw] : {std::tuple<std::string, mode_t, unsigned, unsigned>{"", 027, 0440, 0640},
                                     {"u::rw,g::rw,o::-", 022, 0440, 0660}, {"u::rw,g::r,o::-", 077, 0440, 0640}}) {
        const std::string out = d / std::to_string(mask);
        std::filesystem::create_directories(out);
        // If setfacl fails, the whole test is skipped rather than checking modes without an ACL.
        if (!acl.empty() && RunTool("setfacl -d -m " + acl + " " + out) != 0)
            GTEST_SKIP() << "setfacl is missing, or this file system has no default ACLs";
        // The umask is set only around the extraction and restored right after, so later cases and
        // tests keep their own.
        const mode_t before = ::umask(mask);
        EXPECT_TRUE(ExtractCodes(zip, out).empty());
        ::umask(before);
        EXPECT_EQ(unsigned(std::filesystem::status(out + "/ro").permissions()), ro) << acl;
        EXPECT_EQ(unsigned(std::filesystem::status(out + "/rw").permissions()), rw) << acl;
    }
}
