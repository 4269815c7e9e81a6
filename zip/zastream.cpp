/*
 * Implements the file and memory streams. The file stream reads with pread and writes with pwrite
 * at its own Pos, so the descriptor's offset is never used. Write-behind keeps one contiguous run
 * of bytes, Pending, starting at PendingStart. Read flushes that run before any read that reaches
 * past its start, and Size counts it. Read-ahead keeps one cached block; every write and every
 * SetSize drops it by setting ReadLength to 0. FixedSize is set only for read-only opens, and
 * SetWriteBehind will not turn write-behind on while it is set. The memory stream works on a
 * std::string that grows as needed.
 */
#include "zip/zastream.h"

#include "zip/zatypes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int64_t TZAStream::CopyFrom(TZAStream& source, int64_t count)
{
    // The buffer is at least 1 byte and at most 1 MiB. For example, count 300 gives a 300-byte
    // buffer, and count 0 gives 1 byte and no pass of the loop.
    constexpr int64_t kBlock = 1 << 20;
    std::vector<char> buf(static_cast<std::size_t>(std::min(std::max<int64_t>(count, 1), kBlock)));
    int64_t done = 0;
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
        int64_t got = source.Read(buf.data(), n);
        if (got <= 0)
            break;
        // A failed or short write stops the copy. The result counts only the bytes that were
        // written.
        if (Write(buf.data(), got) != got)
            break;
        done += got;
        // A short read means the source has ended, so another call would only return 0.
        if (got < n)
            break;
    }
    return done;
}

std::unique_ptr<TZAFileStream> TZAFileStream::Open(const std::string& path, uint16_t mode)
{
    int flags;
    // fmCreate is tested as a whole value before the low two bits are read as an access mode: 1
    // write, 2 read-write, 0 or 3 read.
    if (mode == fmCreate) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (mode & 3) {
        case 1:
            flags = O_WRONLY;
            break;
        case 2:
            flags = O_RDWR;
            break;
        default:
            flags = O_RDONLY;
            break;
        }
    }
    // O_CLOEXEC keeps the descriptor out of programs started by exec. When a file is created, the
    // umask reduces the 0666 mode.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // A folder can be opened read-only, so it is turned away here and the caller gets nullptr
    // instead of a stream.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto stream = std::unique_ptr<TZAFileStream>(new TZAFileStream(fd));
    // A file this stream cannot write keeps the size it had when opened;
    // readers check that every range lies inside it before reading.
    if (flags == O_RDONLY)
        stream->FixedSize = st.st_size;
    return stream;
}

std::unique_ptr<TZAFileStream> TZAFileStream::CreateNew(const std::string& path, int folderFd)
{
    // With O_EXCL, O_CREAT fails with EEXIST on any existing name, and a symbolic link is not
    // followed. AT_FDCWD takes relative paths from the current folder.
    int fd = ::openat(folderFd >= 0 ? folderFd : AT_FDCWD, path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<TZAFileStream>(new TZAFileStream(fd));
}

TZAFileStream::~TZAFileStream()
{
    if (Fd >= 0) {
        // Held-back bytes are written out before closing, and any failure goes unreported here.
        Flush();
        ::close(Fd);
    }
}

namespace {
// Write-behind writes its run out once it reaches 1 MiB. Reads of 256 KiB or more skip the
// read-ahead block.
constexpr std::size_t kWriteBehindBlock = 1 << 20;
constexpr int64_t kReadAheadBlock = 256 << 10;
}

void TZAFileStream::SetReadAhead(bool on)
{
    ReadAhead = on;
    // Switching in either direction discards the cached bytes, and switching off also frees the
    // block.
    ReadLength = 0;
    if (!on) {
        ReadBlock.reset();
        ReadCapacity = 0;
    }
}

int64_t TZAFileStream::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // The held bytes must reach the file before pread can see them. When that flush fails, the
    // read returns 0.
    if (!Pending.empty() && Pos + count > PendingStart && !Flush())
        return 0;
    char* p = static_cast<char*>(buffer);
    if (ReadAhead && count < kReadAheadBlock) {
        // The block is refilled whenever the requested range is not wholly inside it.
        if (Pos < ReadStart || Pos + count > ReadStart + ReadLength) {
            // No further than the file reaches: a small archive takes a
            // small block, and the block is never cleared before a read.
            int64_t want = kReadAheadBlock;
            if (FixedSize >= 0)
                want = std::clamp(FixedSize - Pos, count, kReadAheadBlock);
            // The block only grows and is reused for later refills.
            if (want > ReadCapacity) {
                ReadBlock = std::make_unique_for_overwrite<char[]>(std::size_t(want));
                ReadCapacity = want;
            }
            ReadStart = Pos;
            ssize_t r;
            do
                r = ::pread(Fd, ReadBlock.get(), std::size_t(want), Pos);
            while (r < 0 && errno == EINTR);
            // On a read error ReadLength is 0, so n below is 0 and the read returns nothing.
            ReadLength = std::max<ssize_t>(r, 0);
        }
        // n is less than count when the block stops at the end of the file.
        const int64_t n = std::min(count, ReadStart + ReadLength - Pos);
        std::memcpy(p, ReadBlock.get() + (Pos - ReadStart), std::size_t(n));
        Pos += n;
        return n;
    }
    int64_t done = 0;
    while (done < count) {
        // Each pread asks for at most 1 GiB.
        const auto want = static_cast<std::size_t>(std::min<int64_t>(count - done, 1 << 30));
        ssize_t r = ::pread(Fd, p + done, want, Pos);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += r;
        Pos += r;
        if (std::size_t(r) < want)
            break; // the end of the file
    }
    return done;
}

int64_t TZAFileStream::WriteThrough(const void* buffer, int64_t count, int64_t at)
{
    // Bytes cached by read-ahead may now be stale. A write of 0 bytes is recorded as ENOSPC. Pos
    // is left to the caller.
    ReadLength = 0;
    const char* p = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t r = ::pwrite(Fd, p + done, static_cast<std::size_t>(std::min<int64_t>(count - done, 1 << 30)), at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            FLastError = r < 0 ? errno : ENOSPC;
            break;
        }
        done += r;
        at += r;
    }
    return done;
}

int64_t TZAFileStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (!WriteBehind) {
        const int64_t done = WriteThrough(buffer, count, Pos);
        Pos += done;
        return done;
    }
    // After a failed flush, every write returns 0 until SetWriteBehind resets the state.
    if (FlushFailed)
        return 0;
    const int64_t pendingEnd = PendingStart + int64_t(Pending.size());
    // Inside or right after the held bytes: taken into them (a header written
    // again over its first form costs nothing).
    if (Pending.empty() || Pos < PendingStart || Pos > pendingEnd) {
        if (!Flush())
            return 0;
        PendingStart = Pos;
    }
    ReadLength = 0;
    const std::size_t at = std::size_t(Pos - PendingStart);
    if (at + std::size_t(count) > Pending.size())
        Pending.resize(at + std::size_t(count));
    std::memcpy(Pending.data() + at, buffer, std::size_t(count));
    Pos += count;
    // A size not yet known stays unknown: the file may reach beyond Pos.
    if (KnownSize >= 0)
        KnownSize = std::max(KnownSize, Pos);
    // Once the run is written out, it starts again empty at the next out-of-run write.
    if (Pending.size() >= kWriteBehindBlock && !Flush())
        return 0;
    return count;
}

bool TZAFileStream::Flush()
{
    // After an earlier failure this returns false, so one check of Flush at the end shows any
    // failed flush.
    if (Pending.empty())
        return !FlushFailed;
    const int64_t n = int64_t(Pending.size());
    const bool ok = WriteThrough(Pending.data(), n, PendingStart) == n;
    // The bytes are dropped even on failure. KnownSize -1 makes Size ask the file again.
    Pending.clear();
    if (!ok) {
        FlushFailed = true;
        KnownSize = -1;
    }
    return ok;
}

bool TZAFileStream::SetWriteBehind(bool on)
{
    const bool ok = Flush();
    // A stream opened read-only never holds writes back.
    WriteBehind = on && FixedSize < 0;
    KnownSize = -1;
    FlushFailed = false;
    return ok;
}

int64_t TZAFileStream::Seek(int64_t position)
{
    // Negative positions become 0. A later write past the end leaves a gap: a hole in a file, or
    // zero bytes in memory.
    Pos = std::max<int64_t>(position, 0);
    return Pos;
}

// The size comes from the first source that applies: the fixed size, then the cached size under
// write-behind, then fstat together with the held run. For example, an 800-byte file with [700,
// 1200) held gives 1200. If fstat fails, the size is 0.
int64_t TZAFileStream::Size()
{
    if (FixedSize >= 0)
        return FixedSize;
    if (WriteBehind && KnownSize >= 0)
        return KnownSize;
    struct stat st;
    if (::fstat(Fd, &st) != 0)
        return 0;
    // Held-back bytes may reach beyond the file as it stands; once written
    // out, the file itself tells.
    const int64_t size =
        Pending.empty() ? int64_t(st.st_size) : std::max<int64_t>(st.st_size, PendingStart + int64_t(Pending.size()));
    if (WriteBehind)
        KnownSize = size;
    return size;
}

bool TZAFileStream::SetSize(int64_t size)
{
    // The flush comes first so that held bytes are not written past the new end afterwards.
    if (!Flush())
        return false;
    ReadLength = 0;
    if (::ftruncate(Fd, size) != 0) {
        FLastError = errno;
        return false;
    }
    Pos = std::min(Pos, size);
    if (WriteBehind)
        KnownSize = size;
    return true;
}

int64_t TZAMemoryStream::Read(void* buffer, int64_t count)
{
    // A position past the end leaves nothing to read.
    int64_t avail = std::max<int64_t>(0, static_cast<int64_t>(Data.size()) - Pos);
    int64_t n = std::min(avail, std::max<int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, Data.data() + Pos, static_cast<std::size_t>(n));
    Pos += n;
    return n;
}

int64_t TZAMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // Writing past the end fills the gap with zero bytes.
    std::size_t end = static_cast<std::size_t>(Pos + count);
    if (end > Data.size())
        Data.resize(end);
    std::memcpy(Data.data() + Pos, buffer, static_cast<std::size_t>(count));
    Pos += count;
    return count;
}

int64_t TZAMemoryStream::Seek(int64_t position)
{
    Pos = std::max<int64_t>(position, 0);
    return Pos;
}

bool TZAMemoryStream::SetSize(int64_t size)
{
    // A negative size empties the data. Growth is filled with zero bytes.
    Data.resize(static_cast<std::size_t>(std::max<int64_t>(size, 0)));
    Pos = std::min(Pos, size);
    return true;
}
