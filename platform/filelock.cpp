#include "platform/filelock.h"

#include "platform/paths.h"

#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TFileLock::TResult TFileLock::Lock(const std::string& path)
{
    Unlock();
    // Read-only, so that a folder can be locked as well as a file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return TResult::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return error == EWOULDBLOCK ? TResult::Busy : TResult::Failed;
    }
    FFd = fd;
    return TResult::Locked;
}

void TFileLock::Unlock()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

bool RenameNoReplace(const std::string& From, const std::string& To)
{
    if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // File systems without that rename: a second link cannot replace
    // anything either.
    if (::link(From.c_str(), To.c_str()) == 0)
        return ::unlink(From.c_str()) == 0;
    if (errno == EEXIST)
        return false;
    // Neither: look first (the callers hold a lock against each other).
    struct stat st {};
    if (::lstat(To.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(From.c_str(), To.c_str()) == 0;
}

bool SyncFileAndEntry(int Fd, const std::string& Path)
{
    if (::fdatasync(Fd) != 0)
        return false;
    const std::string folder = ExcludeTrailingPathDelimiter(ExtractFilePath(Path));
    const int dir = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool ok = ::fsync(dir) == 0;
    const int error = errno;
    ::close(dir);
    errno = error;
    return ok;
}
