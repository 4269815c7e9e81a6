/*
 * Maps the model's ANSI file names (backslashes or slashes, any letter case) onto UTF-8 disk names
 * spelled as they exist, takes names apart and writes files whole. Most calls that touch the disk
 * pass their path through ResolvePathCase first. It keeps the deepest existing prefix as written
 * and matches each lower name against its folder's listing without regard to case. WriteFileWhole
 * is the one writer: it follows links with LinkTarget, refuses write-protected targets, fills a
 * temporary file from CreateFileBeside and renames it into place. CopyFile feeds it through
 * CopyFileData. SetProgramFolder sets a process-wide override that ProgramFolder returns.
 */
#include "platform/paths.h"

#include "platform/codepage.h"
#include "platform/filelock.h"
#include "platform/textlines.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A function-local static exists on first use, so the override works whatever order static objects
// start in; empty means no override.
std::string& ProgramFolderOverride()
{
    static std::string folder;
    return folder;
}

bool IsSep(char c) { return c == '/' || c == '\\'; }

} // namespace

std::string NativeFileName(std::string_view ansi) { return AnsiToUtf8(ansi); }

std::string AnsiFileName(std::string_view native) { return Utf8ToAnsi(native); }

// The code page step comes before case resolution, so the lookup compares UTF-8 names with what
// the folders list.
std::string DiskPath(std::string_view modelPath) { return ResolvePathCase(AnsiToUtf8(modelPath)); }

std::string DiskPath(std::string_view diskFolder, std::string_view modelPath)
{
    // The model part lies below the folder, whatever separators it starts with.
    while (!modelPath.empty() && IsSep(modelPath.front()))
        modelPath.remove_prefix(1);
    // A model path of only separators names the folder itself: ("/lib/", "\\") resolves "/lib".
    if (modelPath.empty())
        return ResolvePathCase(ExcludeTrailingPathDelimiter(diskFolder));
    // With no folder the stripped model path is resolved relative to the working folder, so
    // "\\a\\b" becomes "a/b".
    if (diskFolder.empty())
        return DiskPath(modelPath);
    // Only the model part is converted from ANSI; the folder is already a disk path.
    return ResolvePathCase(IncludeTrailingPathDelimiter(diskFolder) + AnsiToUtf8(modelPath));
}

std::optional<std::string> ModelName(std::string_view diskName)
{
    // Windows-1252 holds the name when it comes back unchanged; this also
    // turns away bytes that are not UTF-8.
    std::string ansi = Utf8ToAnsi(diskName);
    if (AnsiToUtf8(ansi) != diskName)
        return std::nullopt;
    return ansi;
}

std::string ToNativePath(std::string_view path)
{
    std::string r(path);
    for (auto& c : r)
        if (c == '\\')
            c = '/';
    return r;
}

std::string ToWindowsPath(std::string_view path)
{
    std::string r(path);
    for (auto& c : r)
        if (c == '/')
            c = '\\';
    return r;
}

std::string ResolvePathCase(std::string_view path)
{
    std::string p = ToNativePath(path);
    if (p.empty())
        return p;
    std::error_code ec;
    // A path that exists as written needs no folder listing.
    if (fs::exists(p, ec))
        return p;

    // Empty parts from "//" or a trailing "/" are kept. The joining step below then folds "a//b"
    // into "a/b" but keeps the "/" of "a/".
    std::vector<std::string> parts;
    std::string cur;
    for (char c : p) {
        if (c == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);

    std::string result;
    std::size_t i = 0;
    // parts[0] is empty for an absolute path, so the result must start from the root.
    if (p[0] == '/') {
        result = "/";
        i = 1; // parts[0] is the empty text before the leading "/"
    }
    // The deepest folder that exists as written is taken as it stands; only
    // the names below it are looked for without regard to case.
    for (std::size_t known = parts.size() - 1; known >= i + 1 && known > 1; --known) {
        bool plain = true;
        std::string prefix;
        for (std::size_t k = 0; k < known && plain; ++k) {
            plain = parts[k] != "." && parts[k] != "..";
            prefix += (k ? "/" : "") + parts[k];
        }
        if (plain && !prefix.empty() && fs::exists(prefix, ec)) {
            result = prefix;
            i = known;
            break;
        }
    }
    bool exists = true;
    for (; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // A relative path whose first part is still unmatched is looked up in the working folder.
        std::string base = result.empty() ? "." : result;
        std::string chosen = part;
        // After one part is missing, exists stays false and no later part is listed, since its
        // folder is not there; those parts, and ".", ".." and empty parts, are kept as given.
        if (exists && !part.empty() && part != "." && part != "..") {
            fs::path candidate = fs::path(base) / part;
            if (!fs::exists(candidate, ec)) {
                bool found = false;
                // The first entry in listing order that SameTextUtf8 accepts is taken. When
                // several names differ only in case, the folder's order decides.
                for (const auto& entry : fs::directory_iterator(base, ec)) {
                    std::string name = entry.path().filename().string();
                    if (SameTextUtf8(name, part)) {
                        chosen = name;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    exists = false;
            }
        }
        // A separator is added only when the result does not already end in one, so the root "/"
        // is not doubled.
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += chosen;
    }
    return result;
}

std::string ProgramFolder()
{
    // The override wins whenever it is set.
    if (!ProgramFolderOverride().empty())
        return ProgramFolderOverride();
    std::error_code ec;
    // Reads the running program's path from /proc; if that fails the folder is "./", relative to
    // the working folder.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "./";
    return IncludeTrailingPathDelimiter(exe.parent_path().string());
}

void SetProgramFolder(const std::string& folder)
{
    // The trailing separator lets callers append a name directly; an empty folder clears the
    // override.
    ProgramFolderOverride() = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
}

std::string ExtractFilePath(std::string_view path)
{
    // Scans from the end for either separator: "a\\b/c.x" gives "a\\b/", and a bare name gives "".
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSep(path[i - 1]))
            return std::string(path.substr(0, i));
    return {};
}

std::string ExtractFileName(std::string_view path)
{
    // A path ending in a separator gives "".
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSep(path[i - 1]))
            return std::string(path.substr(i));
    return std::string(path);
}

std::string ExtractFileExt(std::string_view path)
{
    // The scan stops at the last separator, so "v1.2/readme" has no extension. A name that starts
    // with its only dot, ".b3d", is all extension.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsSep(path[i - 1]))
            break;
        if (path[i - 1] == '.')
            return std::string(path.substr(i - 1));
    }
    return {};
}

std::string ChangeFileExt(std::string_view path, std::string_view ext)
{
    std::string e = ExtractFileExt(path);
    // ("x/sign.b3d", ".bmp") gives "x/sign.bmp"; a path without an extension gets ext appended.
    return std::string(path.substr(0, path.size() - e.size())) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string r(path);
    // An empty path becomes "/".
    if (r.empty() || !IsSep(r.back()))
        r += '/';
    return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path)
{
    std::string r(path);
    // A lone "/" is kept; "a//" becomes "a".
    while (r.size() > 1 && IsSep(r.back()))
        r.pop_back();
    return r;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    // is_regular_file follows links, so a link to a regular file counts.
    return !path.empty() && fs::is_regular_file(ResolvePathCase(path), ec);
}

bool DirectoryExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(ResolvePathCase(path), ec);
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    // The result of create_directories is not used. Success is judged by whether the folder exists
    // afterwards, so a folder that already existed gives true.
    std::string p = ResolvePathCase(ExcludeTrailingPathDelimiter(path));
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec);
}

bool DeleteFile(const std::string& path)
{
    std::error_code ec;
    std::string p = ResolvePathCase(path);
    // symlink_status does not follow links, so a link is removed itself and never its target;
    // folders and missing paths give false.
    if (!fs::is_regular_file(fs::symlink_status(p, ec)) && !fs::is_symlink(fs::symlink_status(p, ec)))
        return false;
    return fs::remove(p, ec);
}

bool CopyFile(const std::string& from, const std::string& to, bool failIfExists)
{
    const std::string src = ResolvePathCase(from);
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    // Only the permission bits are carried over, with 0644 when fstat fails; WriteFileWhole uses
    // them only for a new target.
    unsigned mode = 0644;
    if (::fstat(in, &st) == 0)
        mode = st.st_mode & 0777;
    const bool copied =
        WriteFileWhole(ResolvePathCase(to), [in](int out) { return CopyFileData(in, out); }, mode, !failIfExists);
    // errno is saved across close, so the caller sees why the write failed.
    const int error = errno;
    ::close(in);
    errno = error;
    return copied;
}

std::string LinkTarget(const std::string& path)
{
    fs::path p(path);
    // As the system does, give up on a loop after 40 links.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        // A path that is no link, or cannot be examined, is the answer. The target of a dangling
        // link is no link either, so its name comes back.
        if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec)
            return p.string();
        fs::path next = fs::read_symlink(p, ec);
        if (ec)
            return p.string();
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    // After 40 hops the returned path may still be a link; WriteFileWhole's lstat check turns that
    // into ELOOP.
    return p.string();
}

namespace {

// A new file beside the target under a short name of its own, so that a
// target whose name is near the longest a folder allows still gets one.
// It is created with mode as the process's umask (and the folder's default
// permissions) say. -1 with errno on failure.
int CreateFileBeside(const fs::path& dir, unsigned mode, std::string& name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeded once per process from the random device, the process id and the clock.
    static std::mt19937_64 random(std::random_device{}() ^ (uint64_t(::getpid()) << 32) ^
                                  uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf = ".vl";
        for (int i = 0; i < 8; ++i)
            leaf += letters[random() % (sizeof(letters) - 1)];
        name = (dir / leaf).string();
        // O_EXCL never opens an existing file, so two writers cannot share one temporary name.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
        // Only a name collision is retried. Any other error returns at once with its errno; after
        // 100 collisions the result is -1 with errno EEXIST.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool WriteFileWhole(const std::string& path, const std::function<bool(int fd)>& fill, unsigned newMode, bool replace)
{
    // Working on what the link points to leaves the link itself in place.
    const std::string target = LinkTarget(path);
    // Links that lead round in a circle point to no file: the link is
    // never replaced by one.
    struct stat link {};
    if (::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        errno = ELOOP;
        return false;
    }
    // Both refusals come before anything is created, so the folder is left untouched.
    if (IsWriteProtected(target)) {
        errno = EACCES;
        return false;
    }
    struct stat old {};
    // stat follows links; exists and old describe the file whose place will be taken.
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !replace) {
        errno = EEXIST;
        return false;
    }
    fs::path dir = fs::path(target).parent_path();
    // A bare file name lies in the working folder.
    if (dir.empty())
        dir = ".";
    // A replaced file keeps its own mode (set below); a new one gets what
    // the umask leaves of newMode.
    std::string temp;
    // The temporary copy of an existing file is readable by its owner only until fchmod below
    // gives it the old mode.
    const int fd = CreateFileBeside(dir, exists ? 0600 : newMode, temp);
    if (fd < 0)
        return false;
    int error = 0;
    if (!fill(fd))
        error = errno ? errno : EIO;
    // A full disk may show only when the data reach it.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (!error && exists) {
        // The owner only root may keep; the group, any member of it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither is ours to keep: the file goes on under this user's.
        }
        // 07777 also keeps the set-id and sticky bits of the old file.
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            error = errno;
    }
    // A close error is reported only when nothing failed before, so the first error wins.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error) {
        if (replace) {
            // rename puts the new file in the target's place in one step, so readers see the old
            // file or the new one. With replace false an existing target was already refused
            // above, and RenameNoReplace makes the move.
            if (std::rename(temp.c_str(), target.c_str()) != 0)
                error = errno;
        } else if (!RenameNoReplace(temp, target)) {
            error = errno;
        }
    }
    if (!error)
        return true;
    ::unlink(temp.c_str());
    errno = error;
    return false;
}

TFileStamp FileStampOf(const std::string& path)
{
    TFileStamp stamp;
    struct stat st {};
    // A missing file gives the default stamp, so any two missing files compare equal.
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = st.st_size;
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    stamp.ModifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

std::string ReadErrorText(const std::string& path)
{
    // Opening is the real test of read permission; a file that opens is closed again at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    // The system's text for the open's errno, with a full stop added.
    return std::string(std::strerror(errno)) + ".";
}

bool IsWriteProtected(const std::string& path)
{
    struct stat st {};
    // Missing paths, folders and other non-regular files are never write-protected.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The first test holds even for root. The second counts only EACCES, so an error such as a
    // read-only file system does not mark the file protected.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || (::access(path.c_str(), W_OK) != 0 && errno == EACCES);
}

std::string WriteErrorText(const std::string& path, int error)
{
    if (IsWriteProtected(path))
        return "The file is write-protected.";
    // The file itself may be writable while its folder is not: a whole
    // write needs a new file in that folder.
    if (error == EACCES) {
        // The link's target folder is checked, since that is where WriteFileWhole creates its
        // temporary file.
        const fs::path dir = fs::path(LinkTarget(path)).parent_path();
        const std::string folder = dir.empty() ? std::string(".") : dir.string();
        if (::access(folder.c_str(), W_OK) != 0 && errno == EACCES)
            return "Permission denied: the folder " + AnsiFileName(folder) +
                   " may not be written to. Saving writes a new file into that folder and puts it in the old "
                   "one's place.";
    }
    // An error of 0 is reported as EIO.
    return std::string(std::strerror(error ? error : EIO)) + ".";
}

bool WriteAllData(int fd, std::string_view data, int64_t At)
{
    // A short write (a disk that is filling up) is followed by one that
    // gives the reason.
    for (std::size_t done = 0; done < data.size();) {
        const char* from = data.data() + done;
        const std::size_t size = data.size() - done;
        // pwrite's offset moves on with done, so after a short write the rest goes to At + done;
        // write uses and moves the descriptor's own position.
        const ssize_t w = At < 0 ? ::write(fd, from, size) : ::pwrite(fd, from, size, off_t(At + int64_t(done)));
        if (w <= 0) {
            // A write of zero bytes sets no errno of its own, so ENOSPC is given.
            if (w == 0)
                errno = ENOSPC;
            return false;
        }
        done += std::size_t(w);
    }
    return true;
}

bool CopyFileData(int In, int Out, int64_t Length)
{
    // The kernel copies without the data passing through here; where it
    // cannot, read and write.
    std::vector<char> buffer;
    // A negative Length turns into a limit that is never reached, so the loop ends only at the end
    // of In.
    int64_t left = Length < 0 ? INT64_MAX : Length;
    while (left > 0) {
        // Each call asks for at most 1 GiB.
        const std::size_t want = std::size_t(std::min<int64_t>(left, 1 << 30));
        ssize_t n = -1;
        if (buffer.empty()) {
            // Null offsets make the kernel use and move both descriptors' positions, as read and
            // write do.
            n = ::copy_file_range(In, nullptr, Out, nullptr, want, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                // Once the buffer exists, every later round goes through read and write with 64
                // KiB at a time.
                buffer.resize(1 << 16);
                continue;
            }
        } else {
            // Example: Length 100000 through the buffer reads 65536 bytes, then 34464, and left
            // reaches 0.
            n = ::read(In, buffer.data(), std::min(want, buffer.size()));
            if (n > 0 && !WriteAllData(Out, std::string_view(buffer.data(), std::size_t(n))))
                return false;
        }
        if (n < 0)
            return false;
        // End of In succeeds only when copying to the end; a given Length with fewer bytes left
        // gives false.
        if (n == 0)
            return Length < 0;
        left -= n;
    }
    return true;
}
