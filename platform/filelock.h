#pragma once
// Work on files that other processes may do at the same moment: an advisory
// lock, a rename that never replaces what it finds, and making written data
// and new names last through a power cut.

#include <string>

// An exclusive advisory lock on a file or folder, held from Lock until
// Unlock or the end of the object. The system releases it when the process
// ends, however it ends, so a killed holder never leaves it taken.
class TFileLock {
public:
    enum class TResult { Locked, Busy, Failed };

    TFileLock() = default;
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;
    ~TFileLock() { Unlock(); }

    // Takes the lock without waiting: Busy when another holds it, Failed
    // (errno set) when the path cannot be opened or locked.
    TResult Lock(const std::string& path);
    void Unlock();
    bool Held() const { return FFd >= 0; }

private:
    int FFd = -1;
};

// Renames From to To when no file or folder named To exists; else fails with
// errno EEXIST and changes nothing. False on failure (errno tells why).
bool RenameNoReplace(const std::string& From, const std::string& To);

// Makes the data written to Fd, and the entry of Path in its folder, last
// through a power cut. False on failure (errno tells why).
bool SyncFileAndEntry(int Fd, const std::string& Path);
