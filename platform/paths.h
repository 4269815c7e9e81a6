#pragma once
// File names and folders. The files this system reads and writes name other
// files the Windows way ("railway\object\x.b3d", any letter case); on disk we
// use native paths with the exact case of what exists.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Turns every "\" into "/".
std::string ToNativePath(std::string_view path);

// Model paths and disk paths. The model and the files it reads and writes
// name files in ANSI (Windows-1252 bytes, "\" or "/" between the parts, any
// letter case); the disk names them in UTF-8 with "/" and exact case. Every
// file the programs open, list, copy or write goes through this pair:
//
// DiskPath turns a model path into the disk path of what exists, resolving
// letter case the way Windows does (also for letters beyond ASCII); parts
// that do not exist are kept as given so they can be created. The two-part
// form joins a folder that is already a disk path (the program folder, a
// folder the user chose) with a model path below it.
std::string DiskPath(std::string_view modelPath);
std::string DiskPath(std::string_view diskFolder, std::string_view modelPath);
// ModelName turns a disk name (one name or a path) back into model bytes;
// separators stay as they are. A name that Windows-1252 cannot hold
// ("Москва.b3d", or bytes that are not UTF-8) gives nothing: it is shown as it
// stands and reported, never turned into "?" and then looked up.
std::optional<std::string> ModelName(std::string_view diskName);

// The code page step of the pair alone, for names that are not looked up on
// disk (archive entries). AnsiFileName puts "?" for what ANSI lacks; use
// ModelName wherever the name is looked up again.
std::string NativeFileName(std::string_view ansi);  // ANSI name -> disk name
std::string AnsiFileName(std::string_view native); // disk name -> ANSI
// Turns every "/" into "\" (for texts inside the files).
std::string ToWindowsPath(std::string_view path);

// Finds an existing file or folder for a disk path whose components may
// differ in letter case from what is on disk, and whose separators may be "\". Returns
// the path with the on-disk spelling; for components that do not exist, the
// rest is kept as given (with "/" separators), so it can be created.
std::string ResolvePathCase(std::string_view path);

// The folder of the running program, with a trailing "/".
std::string ProgramFolder();
// Overrides ProgramFolder() (tests, and programs run from a staging tree).
void SetProgramFolder(const std::string& folder);

// Name parts, accepting "/" and "\" as separators.
std::string ExtractFilePath(std::string_view path);   // folder with trailing separator
std::string ExtractFileName(std::string_view path);   // last component
std::string ExtractFileExt(std::string_view path);    // ".ext" or ""
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);

bool FileExists(const std::string& path);       // a regular file (case-insensitive lookup)
bool DirectoryExists(const std::string& path);  // a folder (case-insensitive lookup)
bool ForceDirectories(const std::string& path); // creates the whole chain
bool DeleteFile(const std::string& path);
// Copies a file whole or not at all (through WriteFileWhole); an existing
// target is replaced unless failIfExists (errno EEXIST then) or it is
// write-protected (errno EACCES then). False with errno on failure.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);

// The file a path stands for once symbolic links are followed (links to
// links too, relative ones from their own folder). A path that is no link
// comes back as it is; a link to nothing gives the name it points to, so
// that writing creates that file.
std::string LinkTarget(const std::string& path);

// Writes a file whole or not at all: fill writes the data into the open
// descriptor of a new temporary file beside the target (under a short name
// of its own, so that any name the folder takes can be written), which then
// takes the target's place, so a failure never leaves a cut-off file, and
// the old one stays as it was. A link is not replaced: the file it points
// to is; links that lead round in a circle fail with ELOOP. A replaced file
// keeps its mode, owner and group as far as this user may set them; a new
// one gets newMode as far as the umask allows. With replace false an
// existing target is kept (errno EEXIST). A write-protected target
// (IsWriteProtected) is kept (errno EACCES). False with errno on any
// failure; the temporary file is gone then.
bool WriteFileWhole(const std::string& path, const std::function<bool(int fd)>& fill, unsigned newMode = 0644,
                    bool replace = true);

// How a file stood on disk at one moment: where it lies, its size and the
// time of its last change. A file written or replaced in between gives
// another stamp. Links are followed.
struct TFileStamp {
    bool Exists = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const std::string& path);

// Why path cannot be opened for reading, as a sentence for a message
// ("Permission denied."); empty when it can.
std::string ReadErrorText(const std::string& path);

// A file the user has write-protected: it exists and has no write
// permission at all, or this user may not write it. The programs never
// replace such a file. The mode is looked at as well as the user's access,
// so the rule holds for root too, whom the system lets write anything.
bool IsWriteProtected(const std::string& path);
// Why writing path failed, errno being error, as a sentence for a message:
// that the file is write-protected when it is, that its folder may not be
// written to (naming it) when that is why, else the system's text ("No space
// left on device."). The text is ANSI, as the editor's messages are.
std::string WriteErrorText(const std::string& path, int error);
// Writes all of data to fd: at its current position, or at offset At when
// At is not negative. False on a write error (errno tells which).
bool WriteAllData(int fd, std::string_view data, int64_t At = -1);
// Copies the data of file descriptor In to Out, from their current
// positions: Length bytes, or up to the end of In when Length is negative.
// In the kernel where it can, else through a buffer. False on a read or
// write error (errno tells which).
bool CopyFileData(int In, int Out, int64_t Length = -1);
