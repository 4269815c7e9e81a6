/*
 * Reads and checks the trailer and ZIP archive at the end of a route package in the running
 * program's own file. It copies or splits out the bare installer and manages the private unpack
 * folder that the two installer phases share. FindPackageMarker finds the marker, and
 * CheckWholePackage or ReadInstallerLength turn the digits after it into the installer length L,
 * which CopyBareInstaller and SplitPackage then use. MakePrivateUnpackFolder makes the folder,
 * TUnpackFolderUse keeps a shared flock on it and can pass that lock through an inherited
 * descriptor, and the owner file and argument prefix let HandedOverFolder accept it.
 * RemoveStaleUnpackFolders deletes folders whose lock it can take, and PackageRelativePath keeps
 * "files.dat" lines from climbing out of their folder.
 */
#include "installer/kalmiropackage.h"

#include "platform/filelock.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Deleter for std::unique_ptr, so a FilePtr closes its file with fclose when it leaves scope, also
// when a later step throws.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Unlike the bare fopen used for probing, a failure here throws with the system's error text.
FilePtr OpenFile(const std::string& name, const char* mode)
{
    FilePtr f(std::fopen(name.c_str(), mode));
    if (!f)
        throw std::runtime_error("Cannot open file \"" + name + "\". " + std::strerror(errno));
    return f;
}

int64_t FileSize(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    return std::ftell(f);
}

} // namespace

bool FindPackageMarker(const std::string& FileName, int64_t& MarkerEnd)
{
    FilePtr f(std::fopen(FileName.c_str(), "rb"));
    if (!f)
        return false;
    const int64_t size = FileSize(f.get());
    if (size < 0)
        return false;
    const std::size_t markerLength = std::strlen(KalmiroMarker);
    // Tries start offsets from size-3 down to size-30, nearest the end first, for example 997 to
    // 970 in a 1000-byte file. Near the end fread gets fewer than 7 bytes and cannot match, and
    // short files stop at offset 0.
    for (int64_t o = size - 3; o >= size - 30; --o) {
        if (o < 0)
            break;
        char buffer[8] = {};
        if (std::fseek(f.get(), long(o), SEEK_SET) != 0)
            continue;
        std::size_t n = std::fread(buffer, 1, markerLength, f.get());
        if (n == markerLength && std::memcmp(buffer, KalmiroMarker, markerLength) == 0) {
            // Points at the first digit of the installer length, for example 986 + 7 = 993.
            MarkerEnd = o + int64_t(markerLength);
            return true;
        }
    }
    return false;
}

int64_t PackageMarkerEnd = 0;

std::string OwnProgramFile()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

bool FindPackageMarker()
{
    int64_t end = 0;
    if (!FindPackageMarker(OwnProgramFile(), end))
        return false;
    // Changed only on success, so it keeps 0 when no marker was found.
    PackageMarkerEnd = end;
    return true;
}

int64_t ReadInstallerLength(const std::string& FileName, int64_t MarkerEnd)
{
    FilePtr f = OpenFile(FileName, "rb");
    char buffer[9] = {};
    if (std::fseek(f.get(), long(MarkerEnd), SEEK_SET) != 0)
        throw std::runtime_error("Cannot read the package trailer");
    // A NUL must appear among the bytes actually read, so at most 8 digits are accepted and stoll
    // cannot overflow.
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    const char* nul = static_cast<const char*>(std::memchr(buffer, 0, n));
    const std::string text(buffer, nul ? std::size_t(nul - buffer) : n);
    bool digits = nul && !text.empty();
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    if (!digits)
        throw std::runtime_error("'" + text + "' is not a valid integer value");
    const int64_t length = std::stoll(text);
    // L may not pass the marker's start: with MarkerEnd 993 it may be at most 986.
    if (length > MarkerEnd - int64_t(std::strlen(KalmiroMarker)))
        throw std::runtime_error("The installer length " + text + " lies beyond the package's archive");
    return length;
}

void SplitPackage(const std::string& CopyName, const std::string& ZipName, int64_t MarkerEnd)
{
    // The length is read first, so a bad trailer throws before ZipName is created or truncated.
    const int64_t length = ReadInstallerLength(CopyName, MarkerEnd);
    {
        FilePtr copy = OpenFile(CopyName, "r+b");
        FilePtr zip = OpenFile(ZipName, "wb");
        if (std::fseek(copy.get(), long(length), SEEK_SET) != 0)
            throw std::runtime_error("Cannot read file \"" + CopyName + "\"");
        // Copies from L to the end in 64 KiB chunks. A short read ends the loop, and ferror tells
        // a read failure from the end of the file.
        std::vector<char> buffer(1 << 16);
        for (;;) {
            std::size_t n = std::fread(buffer.data(), 1, buffer.size(), copy.get());
            if (n && std::fwrite(buffer.data(), 1, n, zip.get()) != n)
                throw std::runtime_error("Cannot write file \"" + ZipName + "\"");
            if (n < buffer.size()) {
                if (std::ferror(copy.get()))
                    throw std::runtime_error("Cannot read file \"" + CopyName + "\"");
                break;
            }
        }
        if (std::fflush(zip.get()) != 0)
            throw std::runtime_error("Cannot write file \"" + ZipName + "\"");
    }
    std::error_code ec;
    const auto zipSize = fs::file_size(ZipName, ec);
    if (ec)
        throw std::runtime_error("Cannot write file \"" + ZipName + "\"");
    // Trims the copied tail by 11 bytes. With a 5-digit length, the bytes after the archive are
    // 7+5+1+8 = 21, so 10 trailer bytes remain. A tail of 11 bytes or fewer becomes empty.
    fs::resize_file(ZipName, zipSize > 11 ? zipSize - 11 : 0, ec);
    if (ec)
        throw std::runtime_error("Cannot write file \"" + ZipName + "\"");
    // CopyName is cut only after the archive part has been copied out of it.
    fs::resize_file(CopyName, std::uintmax_t(length), ec);
    if (ec)
        throw std::runtime_error("Cannot write file \"" + CopyName + "\"");
}

std::string GetTempFolder()
{
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    // Falls back to /tmp when the standard lookup fails or gives nothing.
    if (ec || p.empty())
        p = "/tmp";
    return IncludeTrailingPathDelimiter(p.string());
}

bool TUnpackFolderUse::Lock(const std::string& Folder)
{
    Release();
    // O_NOFOLLOW refuses a symbolic link as the last component. O_CLOEXEC keeps the descriptor
    // from programs started later until HandOn clears it.
    const int fd = ::open(ExcludeTrailingPathDelimiter(Folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Waits while another installer removes the folder as abandoned; a file
    // system without locks leaves the folder to its user alone.
    struct stat st {};
    // Blocks until the shared lock is granted and retries only when a signal interrupts the wait.
    // Any other error ends the loop without a lock.
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    // A link count of 0 means the folder was removed during the wait, so the descriptor is
    // dropped.
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        return false;
    }
    FFd = fd;
    return true;
}

bool TUnpackFolderUse::Hold(const std::string& Folder)
{
    Release();
    struct stat folder {};
    if (::stat(ExcludeTrailingPathDelimiter(Folder).c_str(), &folder) != 0)
        return false;
    // The lock handed on is an open descriptor of the folder; it is not
    // handed on further.
    std::error_code ec;
    // Searches this process's open descriptors for one on the same device and inode as Folder,
    // that is, one inherited from the starting program.
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) {
        const int fd = std::atoi(it->path().filename().c_str());
        struct stat st {};
        // Only a directory descriptor that can be marked close-on-exec again is taken, so it does
        // not reach programs this one starts.
        if (::fstat(fd, &st) == 0 && st.st_dev == folder.st_dev && st.st_ino == folder.st_ino &&
            S_ISDIR(st.st_mode) && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0) {
            FFd = fd;
            return true;
        }
    }
    return Lock(Folder);
}

void TUnpackFolderUse::HandOn()
{
    // Clearing the descriptor flags removes FD_CLOEXEC, so the next exec inherits the lock. It
    // does nothing when no descriptor is held.
    if (FFd >= 0)
        ::fcntl(FFd, F_SETFD, 0);
}

void TUnpackFolderUse::Release()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

std::string MakePrivateUnpackFolder(TUnpackFolderUse& Use)
{
    // Another installer may take the new folder for abandoned before it is
    // held: then it is made again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string templ = GetTempFolder() + "kalmiro-XXXXXX";
        // mkdtemp creates the folder with mode 0700.
        if (!::mkdtemp(templ.data()))
            throw std::runtime_error("Cannot create a folder in \"" + GetTempFolder() + "\". " +
                                     std::strerror(errno));
        // Lock fails when the new folder was already removed. A new name is then tried, up to 10
        // times in all.
        if (Use.Lock(templ))
            return templ + "/";
    }
    // ENOENT's text is used because errno may no longer describe why the attempts failed.
    throw std::runtime_error("Cannot create a folder in \"" + GetTempFolder() + "\". " + std::strerror(ENOENT));
}

bool IsPrivateUnpackFolder(const std::string& Folder)
{
    const std::string folder = ExcludeTrailingPathDelimiter(Folder);
    struct stat st {};
    // lstat does not follow links, so a symbolic link named like an unpack folder is refused.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // The folder must belong to the effective user and grant no group or other permission bits.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return false;
    const fs::path p(folder);
    if (p.filename().string().rfind("kalmiro-", 0) != 0)
        return false;
    std::error_code ec1, ec2;
    const fs::path parent = fs::canonical(p.parent_path(), ec1);
    const fs::path temp = fs::canonical(ExcludeTrailingPathDelimiter(GetTempFolder()), ec2);
    // Both paths are canonical, so only a direct child of the temporary folder passes, however
    // either path is spelled. A failed lookup refuses the folder.
    return !ec1 && !ec2 && parent == temp;
}

std::string DamagedPackageMessage(const std::string& FileName)
{
    return "\"" + FileName + "\" is not a route package, or the package is damaged. Nothing was installed.";
}

int64_t CheckWholePackage(const std::string& FileName, int64_t MarkerEnd)
{
    const auto damaged = [&] { return std::runtime_error(DamagedPackageMessage(FileName)); };
    FilePtr f(std::fopen(FileName.c_str(), "rb"));
    if (!f)
        throw damaged();
    const int64_t size = FileSize(f.get());
    auto readAt = [&](int64_t at, void* data, std::size_t n) {
        // Gives false for a negative offset, a failed seek or a short read, which callers turn
        // into the damaged-package error.
        return at >= 0 && std::fseek(f.get(), long(at), SEEK_SET) == 0 && std::fread(data, 1, n, f.get()) == n;
    };

    // The trailer ends the file: digits, NUL, tag and nothing after them.
    const int64_t tail = size - MarkerEnd;
    const std::size_t tagLength = std::strlen("VlIntExt");
    char trailer[32] = {};
    // The tail after the marker holds 1 to 8 digits, a NUL and the 8-byte tag, so it must be 10 to
    // 17 bytes long. A size of -1 gives a negative tail and is refused.
    if (tail < int64_t(2 + tagLength) || tail > int64_t(9 + tagLength) || !readAt(MarkerEnd, trailer, std::size_t(tail)))
        throw damaged();
    const char* nul = static_cast<const char*>(std::memchr(trailer, 0, std::size_t(tail)));
    // For "12345", NUL, "VlIntExt" the NUL is at index 5, and 5 + 1 + 8 = 14 must equal the tail.
    // A leading NUL, extra bytes or another tag are refused.
    if (!nul || nul == trailer || (nul - trailer) + 1 + int64_t(tagLength) != tail ||
        std::memcmp(nul + 1, "VlIntExt", tagLength) != 0)
        throw damaged();
    for (const char* c = trailer; c != nul; ++c)
        if (*c < '0' || *c > '9')
            throw damaged();
    const int64_t length = std::stoll(std::string(static_cast<const char*>(trailer), nul));
    const int64_t archiveEnd = MarkerEnd - int64_t(std::strlen(KalmiroMarker));
    // The archive runs from L to archiveEnd and needs at least 22 bytes, the size of an end record
    // without a comment.
    if (length <= 0 || archiveEnd - length < 22)
        throw damaged();

    // The end record stands right before the marker (its comment reaching up
    // to it), and the directory it names ends where it begins.
    const int64_t window = std::min<int64_t>(archiveEnd - length, 22 + 0xFFFF);
    // Covers the largest possible end record, 22 bytes plus a 65535-byte comment, or the whole
    // archive when that is smaller.
    std::vector<unsigned char> buffer(std::size_t(window), 0);
    if (!readAt(archiveEnd - window, buffer.data(), buffer.size()))
        throw damaged();
    auto get16 = [](const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; };
    auto get32 = [&](const unsigned char* p) { return get16(p) | get16(p + 2) << 16; };
    int64_t endRecord = -1;
    // Scans backwards for the signature. A match counts only when its comment length at offset 20
    // reaches exactly to archiveEnd, so at i = window - 30 the comment must be 8 bytes long.
    for (int64_t i = window - 22; i >= 0 && endRecord < 0; --i) {
        const unsigned char* p = buffer.data() + i;
        if (get32(p) == 0x06054b50 && int64_t(get16(p + 20)) == window - 22 - i)
            endRecord = i;
    }
    if (endRecord < 0)
        throw damaged();
    const unsigned char* rec = buffer.data() + endRecord;
    const int64_t recordAt = archiveEnd - window + endRecord;
    const int64_t entries = get16(rec + 10);
    const int64_t directorySize = get32(rec + 12);
    // The offset stored at 16 counts from the archive's start, so L turns it into a file offset.
    const int64_t directoryAt = length + int64_t(get32(rec + 16));
    // The directory, sized by the field at offset 12, must end exactly where the end record
    // begins.
    if (directoryAt + directorySize != recordAt)
        throw damaged();
    // For a non-empty archive, the bytes at L must start a local header and those at directoryAt a
    // central directory header.
    if (entries > 0) {
        unsigned char sig[4];
        if (!readAt(length, sig, 4) || get32(sig) != 0x04034b50 || !readAt(directoryAt, sig, 4) ||
            get32(sig) != 0x02014b50)
            throw damaged();
    }
    return length;
}

void CopyBareInstaller(const std::string& Package, const std::string& CopyName, int64_t Length)
{
    const int in = ::open(Package.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw std::runtime_error("Cannot open file \"" + Package + "\". " + std::strerror(errno));
    // The mode 0700 applies only when the file is created; an existing file is truncated and keeps
    // its mode.
    const int out = ::open(CopyName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        throw std::runtime_error("Cannot create file \"" + CopyName + "\". " + std::strerror(error));
    }
    const bool copied = CopyFileData(in, out, Length);
    // Saved before the closes, which may change errno, so the message describes the copy's
    // failure.
    const int error = errno;
    const bool closed = ::close(out) == 0;
    ::close(in);
    if (!copied || !closed)
        throw std::runtime_error("Cannot write file \"" + CopyName + "\". " + std::strerror(error));
}

bool WriteUnpackOwner(const std::string& Folder, long Pid)
{
    // Written aside and renamed over, so that a reader never sees the file
    // empty (the second phase reads it as it starts while the first phase
    // writes it).
    const std::string name = IncludeTrailingPathDelimiter(Folder) + UnpackOwnerFile;
    // The part name carries this process's id, so writers in different processes use different
    // part files.
    const std::string part = name + "." + std::to_string(::getpid());
    {
        std::ofstream out(part, std::ios::trunc);
        out << Pid << "\n";
        // A failed write returns false before the rename, so the owner file keeps its earlier
        // content.
        if (!out.flush())
            return false;
    }
    // Within one folder, rename replaces the old owner file in a single step.
    return ::rename(part.c_str(), name.c_str()) == 0;
}

namespace {

// The owner process of an unpack folder: its id, 0 when the file is missing
// or holds none.
long UnpackOwner(const std::string& Folder)
{
    std::ifstream in(IncludeTrailingPathDelimiter(Folder) + UnpackOwnerFile);
    long pid = 0;
    // A missing file, text that is not a number, or a value of 0 or less all give 0.
    return in >> pid && pid > 0 ? pid : 0;
}

} // namespace

std::string HandedOverFolder(const std::string& Argument, const std::string& Program)
{
    const std::string prefix = UnpackedArgument;
    if (Argument.rfind(prefix, 0) != 0)
        return {};
    const std::string folder = IncludeTrailingPathDelimiter(Argument.substr(prefix.size()));
    // Without a positive id in the owner file, the folder is not taken as handed over.
    if (!IsPrivateUnpackFolder(folder) || UnpackOwner(folder) == 0)
        return {};
    std::error_code ec1, ec2;
    const fs::path programFolder = fs::canonical(fs::path(Program).parent_path(), ec1);
    const fs::path unpack = fs::canonical(ExcludeTrailingPathDelimiter(folder), ec2);
    // The running program must lie directly in the folder, compared after resolving links on both
    // sides.
    return !ec1 && !ec2 && programFolder == unpack ? folder : std::string();
}

void RemoveStaleUnpackFolders()
{
    std::error_code ec;
    for (fs::directory_iterator it(ExcludeTrailingPathDelimiter(GetTempFolder()), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string folder = it->path().string();
        // Only this user's private folders directly in the temporary folder are considered.
        if (it->path().filename().string().rfind("kalmiro-", 0) != 0 || !IsPrivateUnpackFolder(folder))
            continue;
        // Nobody holds it: it is removed while this run holds it alone.
        TFileLock alone;
        // Removal is tried only when TFileLock reports Locked. A removal error is ignored and the
        // scan goes on.
        if (alone.Lock(folder) == TFileLock::TResult::Locked) {
            std::error_code removeError;
            fs::remove_all(folder, removeError);
        }
    }
}

std::string PackageRelativePath(const std::string& Line)
{
    std::string rel;
    std::string part;
    bool bad = false;
    // Ends one component: ".." marks the whole line bad, empty and "." components are dropped, and
    // the others are joined with "/".
    auto flush = [&] {
        if (part == "..")
            bad = true;
        else if (!part.empty() && part != ".")
            rel += (rel.empty() ? "" : "/") + part;
        part.clear();
    };
    // Both "/" and "\" separate components, so "\railway\.\route\a.csv" gives
    // "railway/route/a.csv" and "a/../b" gives "".
    for (char c : Line) {
        if (c == '/' || c == '\\')
            flush();
        else
            part += c;
    }
    flush();
    return bad ? std::string() : rel;
}

std::string JoinPackagePath(const std::string& Folder, const std::string& Line)
{
    const std::string rel = PackageRelativePath(Line);
    // An empty or escaping line gives an empty path rather than the folder itself.
    if (rel.empty())
        return {};
    // The line is ANSI; the file lies under its disk name, as the archive
    // engine extracted it (and as the simulator's folder should get it).
    return DiskPath(Folder, rel);
}
