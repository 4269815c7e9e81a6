#include "installer/kalmirocopy.h"

#include "installer/kalmiropackage.h"

#include "platform/codepage.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <stdexcept>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error)
{
    throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(error));
}

// A key under which names that differ in letter case only meet: ASCII
// letters folded, and every byte of a longer character alike (the names are
// then compared without case).
std::string FoldKey(const std::string& name)
{
    std::string key(name);
    for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80)
            c = char(0x80);
        else if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    return key;
}

// The names of an installation's own files begin so.
constexpr char OwnPrefix[] = ".kalmiro-";
constexpr std::size_t TokenLength = 10;
constexpr char JournalSuffix[] = "-journal";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A path ("/" inside) with a part named as the installer names its own
// files, in any letter case.
bool HasOwnPart(const std::string& rel)
{
    for (std::size_t start = 0; start <= rel.size();) {
        const std::size_t slash = std::min(rel.find('/', start), rel.size());
        if (SameText(rel.substr(start, std::min(slash - start, sizeof OwnPrefix - 1)), OwnPrefix))
            return true;
        start = slash + 1;
    }
    return false;
}

// A token as Prepare makes them.
bool IsToken(const std::string& token)
{
    if (token.size() != TokenLength)
        return false;
    for (char c : token)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// The token of a journal's name; empty for any other name.
std::string JournalToken(const std::string& name)
{
    const std::size_t prefix = sizeof OwnPrefix - 1, suffix = sizeof JournalSuffix - 1;
    if (name.size() != prefix + TokenLength + suffix || !StartsWith(name, OwnPrefix) ||
        name.compare(prefix + TokenLength, suffix, JournalSuffix) != 0)
        return {};
    const std::string token = name.substr(prefix, TokenLength);
    return IsToken(token) ? token : std::string();
}

// A file descriptor closed with its holder.
class TFd {
public:
    explicit TFd(int fd = -1) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    operator int() const { return FFd; }

private:
    int FFd;
};

// Opens the folder Rel ("/" inside, empty for Root itself) below the open
// folder Root, following a link only where it stays below Root (a link by
// a relative path, as players make for folders whose letter case a route
// spells otherwise): -1 when a part is missing, is no folder, or is a link
// that leads elsewhere (errno ELOOP then).
int OpenBelow(int Root, const std::string& Rel)
{
    open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const int fd = int(::syscall(SYS_openat2, Root, Rel.empty() ? "." : Rel.c_str(), &how, sizeof how));
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
        if (fd < 0 && errno == EXDEV)
            errno = ELOOP;
        return fd;
    }
    // Without that call (an older system, or a sandbox that refuses it):
    // part by part, following no link at all.
    int dir = ::fcntl(Root, F_DUPFD_CLOEXEC, 0);
    for (std::size_t start = 0; dir >= 0 && start < Rel.size();) {
        const std::size_t slash = std::min(Rel.find('/', start), Rel.size());
        const std::string name = Rel.substr(start, slash - start);
        const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        const int error = next < 0 && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
                              ? ELOOP
                              : errno;
        ::close(dir);
        errno = error;
        dir = next;
        start = slash + 1;
    }
    return dir;
}

// The names in an open folder.
std::vector<std::string> ListFolder(int Dir)
{
    std::vector<std::string> names;
    const int fd = ::fcntl(Dir, F_DUPFD_CLOEXEC, 0);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    // The copy shares its position in the folder with Dir.
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// What a name in the open folder Dir (or a path) stands for, links not
// followed, with the time the file was made where the file system tells it.
bool StatAt(int Dir, const std::string& Name, struct statx& st)
{
    return ::statx(Dir, Name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) == 0;
}

int64_t Nanoseconds(const statx_timestamp& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::size_t CountFiles(const std::string& folder)
{
    std::size_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        n += it->is_regular_file(ec);
    return n;
}

std::runtime_error LongLine(std::size_t length)
{
    return std::runtime_error("files.dat holds a line longer than a path may be (" + std::to_string(length) +
                              " characters).");
}

// The length of the first line of File longer than Limit, read a piece at a
// time; 0 when there is none.
std::size_t FirstLongLine(const std::string& File, std::size_t Limit)
{
    std::ifstream in(File, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    std::size_t length = 0;
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) {
        for (std::streamsize k = 0; k < in.gcount(); ++k) {
            if (buffer[std::size_t(k)] != '\r' && buffer[std::size_t(k)] != '\n')
                ++length;
            else if (length > Limit)
                return length;
            else
                length = 0;
        }
    }
    return length > Limit ? length : 0;
}

} // namespace

bool TRouteCopy::TIdentity::Of(const struct statx& st) const
{
    const TIdentity now = From(st);
    return Known() && Inode == now.Inode && Size == now.Size && Modified == now.Modified && Born == now.Born;
}

TRouteCopy::TIdentity TRouteCopy::TIdentity::From(const struct statx& st)
{
    return {st.stx_ino, int64_t(st.stx_size), Nanoseconds(st.stx_mtime),
            (st.stx_mask & STATX_BTIME) ? Nanoseconds(st.stx_btime) : 0};
}

std::string TRouteCopy::TIdentity::Text() const
{
    return std::to_string(Inode) + "," + std::to_string(Size) + "," + std::to_string(Modified) + "," +
           std::to_string(Born);
}

TRouteCopy::TRouteCopy(std::string Source, std::string Target)
    : FSource(IncludeTrailingPathDelimiter(std::move(Source))), FTarget(ExcludeTrailingPathDelimiter(Target))
{
}

TRouteCopy::~TRouteCopy()
{
    // Without Commit or RollBack (the program ends some other way) the
    // journal stays for the next installation, as after a kill.
    Release();
}

void TRouteCopy::Prepare()
{
    FJournal = {};
    FKept.clear();
    FFolders.clear();
    FRecovered.clear();
    FRolledBack.clear();
    FJournalPath.clear();
    try {
        struct stat st {};
        if (::stat(FTarget.c_str(), &st) != 0 && !ForceDirectories(FTarget))
            Fail("Cannot create the folder", FTarget, errno);
        switch (FLock.Lock(FTarget)) {
        case TFileLock::TResult::Locked:
            break;
        case TFileLock::TResult::Busy:
            throw std::runtime_error("Another installation into \"" + FTarget +
                                     "\" is running; start the package again when it has ended.");
        case TFileLock::TResult::Failed:
            Fail("Cannot lock the folder", FTarget, errno);
        }
        FRoot = ::open(FTarget.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (FRoot < 0)
            Fail("Cannot open the folder", FTarget, errno);
        // An installation that was stopped on its way (killed, or the power
        // failed) is taken back first.
        TakeBackEarlier();
        ReadList();
        // A token that begins no name in these folders yet.
        std::random_device random;
        for (bool used = true; used;) {
            FJournal.Token.clear();
            for (std::size_t k = 0; k < TokenLength; ++k)
                FJournal.Token += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
            const std::string prefix = OwnPrefix + FJournal.Token;
            used = false;
            for (const auto& folder : FFolders)
                for (const auto& entry : folder.second)
                    used = used || StartsWith(entry.second.Name, prefix);
        }
        WriteJournal();
    } catch (...) {
        Release();
        throw;
    }
}

void TRouteCopy::ReadList()
{
    const std::string listName = FSource + "files.dat";
    // No list of this package's files is longer than a path per file the
    // package holds: a bigger one is not read at all.
    const std::size_t files = CountFiles(FSource);
    std::error_code ec;
    const auto size = fs::file_size(listName, ec);
    if (ec)
        Fail("Cannot read", listName, ec.value());
    if (size > (files + 1) * (MaxPathLength + 2)) {
        if (const std::size_t length = FirstLongLine(listName, MaxPathLength))
            throw LongLine(length);
        throw std::runtime_error("files.dat lists more files than the package holds.");
    }
    TStrings lines;
    if (!LoadLines(listName, lines))
        Fail("Cannot read", listName, errno);
    // New files keep what they are when they are moved within one file
    // system; a copy is noted down once it is made.
    struct statx root {};
    ::statx(FRoot, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &root);

    std::unordered_set<std::string> seen;
    std::size_t listed = 0;
    for (const std::string& line : lines) {
        if (Trim(line).empty())
            continue;
        if (line.size() > MaxPathLength)
            throw LongLine(line.size());
        if (++listed > files)
            throw std::runtime_error("files.dat lists more files than the package holds.");
        const std::string rel = PackageRelativePath(line);
        if (rel.empty())
            throw std::runtime_error("files.dat names a file outside its folder: " + line);
        if (HasOwnPart(rel))
            throw std::runtime_error("files.dat names a file of the installer's own: " + line);
        TJob job{line, Resolve(FSource, rel), {}, false, {}, {}};
        job.To = Resolve(FTarget, rel, &job.Existed);
        struct statx st {};
        if (!StatAt(AT_FDCWD, job.From, st) || !S_ISREG(st.stx_mode))
            throw std::runtime_error("The package lacks the file " + line);
        if (st.stx_dev_major == root.stx_dev_major && st.stx_dev_minor == root.stx_dev_minor)
            job.New = TIdentity::From(st);
        if (job.Existed && StatAt(AT_FDCWD, job.To, st))
            job.Kept = TIdentity::From(st);
        if (seen.insert(job.To).second)
            FJournal.Files.push_back(std::move(job));
    }
}

std::string TRouteCopy::Resolve(const std::string& Base, const std::string& Rel, bool* Existed)
{
    std::string path = ExcludeTrailingPathDelimiter(Base);
    for (std::size_t start = 0;;) {
        const std::size_t slash = Rel.find('/', start);
        bool onDisk = false, added = false;
        path = Child(path, NativeFileName(Rel.substr(start, slash == std::string::npos ? slash : slash - start)),
                     onDisk, added);
        if (slash == std::string::npos) {
            if (Existed)
                *Existed = onDisk;
            return path;
        }
        // The target's folders that the installation will make.
        if (Existed && added)
            FJournal.Folders.push_back(path);
        start = slash + 1;
    }
}

std::string TRouteCopy::Child(const std::string& Folder, const std::string& Name, bool& OnDisk, bool& New)
{
    auto [it, unlisted] = FFolders.try_emplace(Folder);
    auto& entries = it->second;
    if (unlisted) {
        std::error_code ec;
        for (fs::directory_iterator entry(Folder, ec), end; !ec && entry != end; entry.increment(ec)) {
            std::string name = entry->path().filename().string();
            std::string key = FoldKey(name);
            entries.emplace(std::move(key), TEntry{std::move(name), true});
        }
    }
    const std::string key = FoldKey(Name);
    const auto [first, last] = entries.equal_range(key);
    const TEntry* found = nullptr;
    for (auto e = first; e != last && !found; ++e)
        if (e->second.Name == Name)
            found = &e->second;
    for (auto e = first; e != last && !found; ++e)
        if (SameTextUtf8(e->second.Name, Name))
            found = &e->second;
    New = !found;
    // A later line that differs in case names the same file or folder.
    if (!found)
        found = &entries.emplace(key, TEntry{Name, false})->second;
    OnDisk = found->OnDisk;
    return Folder + "/" + found->Name;
}

std::string TRouteCopy::AsideName(std::size_t i, char kind) const
{
    return ExtractFilePath(FJournal.Files[i].To) + OwnPrefix + FJournal.Token + "-" + kind + std::to_string(i);
}

std::string TRouteCopy::Below(const std::string& path) const
{
    return StartsWith(path, FTarget + "/") ? path.substr(FTarget.size() + 1) : std::string();
}

void TRouteCopy::WriteJournal()
{
    // Paths below the BVE folder, as the files of this system write them.
    auto line = [&](const std::string& key, const std::string& path) {
        const std::optional<std::string> model = ModelName("/" + Below(path));
        if (!model)
            throw std::runtime_error("Cannot note down the name \"" + path + "\" in the installer's journal");
        return key + ToWindowsPath(*model) + "\r\n";
    };
    std::string text = "Token=" + FJournal.Token + "\r\n";
    for (const std::string& folder : FJournal.Folders)
        text += line("Folder=", folder);
    for (std::size_t i = 0; i < FJournal.Files.size(); ++i) {
        const TJob& job = FJournal.Files[i];
        text += line(job.Existed ? "Replaced=" : "Added=", job.To);
        if (job.New.Known())
            text += "New" + std::to_string(i) + "=" + job.New.Text() + "\r\n";
        if (job.Kept.Known())
            text += "Kept" + std::to_string(i) + "=" + job.Kept.Text() + "\r\n";
    }
    text += "Begin\r\n";
    // The reserved line becomes "Done" in place, which needs no more room
    // on the disk; lines added later follow it.
    FDoneAt = int64_t(text.size());
    text += "Open\r\n";

    // In the BVE folder; where the player may not write there, in the
    // "railway" folder that holds every file of the route.
    std::string railway;
    for (const TJob& job : FJournal.Files) {
        const std::string rel = Below(job.To), first = rel.substr(0, rel.find('/'));
        if (&job == &FJournal.Files.front())
            railway = first;
        else if (!SameText(first, railway))
            railway.clear();
    }
    if (FoldKey(railway) != "railway")
        railway.clear();
    const std::string name = OwnPrefix + FJournal.Token + JournalSuffix;
    int error = 0;
    for (const std::string& place : {std::string(), railway}) {
        TFd dir(OpenBelow(FRoot, place));
        if (dir < 0)
            break;
        FJournalFd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (FJournalFd >= 0) {
            // Held until the installation ends, however it ends, so that no
            // other run takes this one's journal for an interrupted one.
            ::flock(FJournalFd, LOCK_EX | LOCK_NB);
            FJournalPath = FTarget + "/" + (place.empty() ? "" : place + "/") + name;
            break;
        }
        // The journal is named by the folder it goes to: the player never
        // heard of it.
        if (errno != EACCES && errno != EPERM && errno != EROFS)
            Fail("Cannot write in the folder", FTarget + (place.empty() ? "" : "/" + place), errno);
        if (place.empty())
            error = errno;
        if (railway.empty())
            break;
    }
    if (FJournalFd < 0)
        throw std::runtime_error("Cannot write in the BVE folder \"" + FTarget + "\"" +
                                 (railway.empty() ? std::string() : " nor in its folder \"" + railway + "\"") + ": " +
                                 std::strerror(error) +
                                 ". The installer keeps a note of its work there while it installs.");
    struct stat st {};
    // The journal names itself, so that a copy of it is not taken for it.
    ::fstat(FJournalFd, &st);
    const std::string header = "Journal=" + std::to_string(st.st_ino) + "\r\n";
    FDoneAt += int64_t(header.size());
    text = header + text;
    FJournalEnd = int64_t(text.size());
    if (!WriteAllData(FJournalFd, text, 0) || !SyncFileAndEntry(FJournalFd, FJournalPath)) {
        error = errno;
        ::close(FJournalFd);
        FJournalFd = -1;
        ::unlink(FJournalPath.c_str());
        Fail("Cannot write in the folder", ExcludeTrailingPathDelimiter(ExtractFilePath(FJournalPath)), error);
    }
    FJournal.Begun = true;
}

void TRouteCopy::Note(const std::string& line, bool Sync)
{
    if (!WriteAllData(FJournalFd, line, FJournalEnd) || (Sync && ::fdatasync(FJournalFd) != 0))
        Fail("Cannot write in the folder", ExcludeTrailingPathDelimiter(ExtractFilePath(FJournalPath)), errno);
    FJournalEnd += int64_t(line.size());
}

void TRouteCopy::TakeBackEarlier()
{
    // Journals lie in the BVE folder or its "railway" folder; the one of
    // an earlier version of the installer had a fixed name.
    std::vector<std::pair<std::string, std::string>> found; // folder, name
    auto look = [&](const std::string& folder) {
        TFd dir(OpenBelow(FRoot, folder));
        for (const std::string& name : dir < 0 ? std::vector<std::string>() : ListFolder(dir))
            if (!JournalToken(name).empty() || name == ".kalmiro-journal")
                found.emplace_back(folder, name);
    };
    look("");
    for (const std::string& name : ListFolder(FRoot))
        if (FoldKey(name) == "railway")
            look(name);
    std::string reports;
    for (const auto& [folder, name] : found) {
        const std::string path = FTarget + "/" + (folder.empty() ? "" : folder + "/") + name;
        TFd dir(OpenBelow(FRoot, folder));
        TJournal journal;
        std::string why;
        if (dir < 0)
            continue;
        if (!ReadJournal(dir, name, path, journal, why)) {
            if (!why.empty())
                reports += (reports.empty() ? "" : " ") + std::string("The file ") + Quoted(path) +
                           " was left as it is: " + why;
            continue;
        }
        const TTakenBack taken = TakeBack(journal, false);
        if (!taken.Failure.empty())
            throw std::runtime_error(reports + (reports.empty() ? "" : " ") +
                                     "An earlier installation into this folder had " +
                                     (journal.Done ? "ended without cleaning up" : "been stopped on its way") +
                                     " and could not be wholly taken back: " + taken.Failure +
                                     ". Once you may change that, start the package again; or delete " +
                                     Quoted(path) + " to leave things as they are.");
        ::unlinkat(dir, name.c_str(), 0);
        const std::string report = Report(journal, taken);
        if (!report.empty())
            reports += (reports.empty() ? "" : " ") + report;
    }
    FRecovered = reports;
}

bool TRouteCopy::ReadJournal(int Dir, const std::string& Name, const std::string& Path, TJournal& Journal,
                             std::string& Why) const
{
    // Only a file: no installer makes anything else under such a name.
    struct stat st {};
    Why.clear();
    if (::fstatat(Dir, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    Why = "it looks like the notes of an installation, but not of one of yours into this folder, so nothing was "
          "taken back by it.";
    // Made by this user and changed by nobody else.
    if (st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)
        return false;
    const TFd fd(::openat(Dir, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd < 0 || ::fstat(fd, &st) != 0)
        Fail("Cannot read", Path, errno);
    // Its installation holds it locked while it runs (one into a folder
    // around or inside this one): it is that installation's to finish.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        Why.clear();
        return false;
    }
    // Made, and stopped before anything was written into it: never acted on.
    if (st.st_size == 0 && !JournalToken(Name).empty()) {
        Why.clear();
        return true;
    }
    std::string text;
    text.resize(std::size_t(st.st_size));
    std::size_t got = 0;
    for (ssize_t n = 1; n > 0 && got < text.size(); got += std::size_t(std::max<ssize_t>(n, 0)))
        if ((n = ::read(fd, text.data() + got, text.size() - got)) < 0)
            Fail("Cannot read", Path, errno);
    text.resize(got);

    auto path = [&](const std::string& value) {
        const std::string rel = PackageRelativePath(value);
        return rel.empty() || HasOwnPart(rel) ? std::string() : FTarget + "/" + NativeFileName(rel);
    };
    std::string self;
    std::vector<std::pair<std::string, TIdentity>> identities;
    for (const std::string& line : SplitLines(text)) {
        const std::string key = NameOfLine(line), value = ValueOfLine(line);
        if (key == "Journal")
            self = value;
        else if (key == "Token")
            Journal.Token = value;
        else if (key == "Folder")
            Journal.Folders.push_back(path(value));
        else if (key == "Added" || key == "Replaced")
            Journal.Files.push_back({{}, {}, path(value), key == "Replaced", {}, {}});
        else if (StartsWith(key, "New") || StartsWith(key, "Kept")) {
            unsigned long long inode = 0;
            long long size = 0, modified = 0, born = 0;
            if (std::sscanf(value.c_str(), "%llu,%lld,%lld,%lld", &inode, &size, &modified, &born) == 4 && size >= 0)
                identities.emplace_back(key, TIdentity{inode, size, modified, born});
        }
        Journal.Begun = Journal.Begun || line == "Begin";
        Journal.Done = Journal.Done || line == "Done";
    }
    // A copy of a journal is another file than the one it names.
    if (self != std::to_string(st.st_ino) || Journal.Token != JournalToken(Name))
        return false;
    // Later lines tell what a file turned out to be.
    for (const auto& [key, id] : identities) {
        const bool isNew = StartsWith(key, "New");
        const std::string digits = key.substr(isNew ? 3 : 4);
        char* end = nullptr;
        const unsigned long i = std::strtoul(digits.c_str(), &end, 10);
        if (!digits.empty() && digits[0] != '-' && *end == '\0' && i < Journal.Files.size())
            (isNew ? Journal.Files[i].New : Journal.Files[i].Kept) = id;
    }
    Why.clear();
    return true;
}

TRouteCopy::TTakenBack TRouteCopy::TakeBack(const TJournal& Journal, bool AsInstalled) const
{
    TTakenBack done;
    done.Token = Journal.Token;
    if (!Journal.Begun || !IsToken(Journal.Token))
        return done;
    // A run's own files are reached as it reached them, through any link;
    // an earlier run's only below the BVE folder.
    auto openFolder = [&](const std::string& rel) {
        return AsInstalled ? ::open((FTarget + "/" + rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : OpenBelow(FRoot, rel);
    };
    auto failed = [&](const std::string& text, int error) {
        if (done.Failure.empty())
            done.Failure = text + ": " + std::strerror(error);
    };
    for (std::size_t i = 0; i < Journal.Files.size(); ++i) {
        const TJob& file = Journal.Files[i];
        const std::string rel = Below(file.To);
        if (rel.empty())
            continue;
        const std::size_t slash = rel.rfind('/');
        const std::string name = rel.substr(slash == std::string::npos ? 0 : slash + 1);
        const TFd dir(openFolder(slash == std::string::npos ? std::string() : rel.substr(0, slash)));
        if (dir < 0) {
            // Nothing of it is there, or nothing of it is reached without
            // following a link.
            if (errno == ELOOP)
                done.Linked.push_back(file.To);
            continue;
        }
        // Under its own names the installation kept the file it replaced
        // (known by what it is) and put new data that is not in place yet
        // (files of this user, who wrote the journal).
        std::string kept;
        for (const char kind : {'n', 'k'}) {
            const std::string own = OwnPrefix + Journal.Token + "-" + kind + std::to_string(i);
            struct statx st {};
            if (!StatAt(dir, own, st))
                continue;
            if (file.Kept.Of(st))
                kept = own;
            else if (S_ISREG(st.stx_mode) && st.stx_uid == ::geteuid() && ::unlinkat(dir, own.c_str(), 0) != 0 &&
                     errno != ENOENT)
                failed(Quoted(ExtractFilePath(file.To) + own) + " could not be removed", errno);
        }
        if (Journal.Done) {
            if (kept.empty())
                continue;
            if (::unlinkat(dir, kept.c_str(), 0) == 0)
                ++done.KeptRemoved;
            else
                failed(Quoted(ExtractFilePath(file.To) + kept) + " could not be removed", errno);
            continue;
        }
        struct statx st {};
        const bool there = StatAt(dir, name, st);
        const bool ours = there && file.New.Of(st);
        if (!kept.empty() && (!there || ours)) {
            // The replaced file goes back to its name, over the new one.
            const bool back = ours ? ::renameat(dir, kept.c_str(), dir, name.c_str()) == 0
                                   : ::renameat2(dir, kept.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0;
            if (back)
                ++done.Restored;
            else
                failed(Quoted(ExtractFilePath(file.To) + kept) + " could not be put back as " + Quoted(file.To), errno);
        } else if (ours) {
            if (::unlinkat(dir, name.c_str(), 0) == 0)
                ++done.Removed;
            else
                failed(Quoted(file.To) + " could not be removed", errno);
        } else if (there && !file.Kept.Of(st)) {
            // Made or changed since the installation began: the player's.
            done.Changed.push_back(file.To);
            if (!kept.empty())
                done.Beside.push_back(ExtractFilePath(file.To) + kept);
        }
    }
    if (!Journal.Done) {
        // Folders it made, when they are empty again.
        for (auto it = Journal.Folders.rbegin(); it != Journal.Folders.rend(); ++it) {
            const std::string rel = Below(*it);
            const std::size_t slash = rel.rfind('/');
            const TFd dir(openFolder(slash == std::string::npos ? std::string() : rel.substr(0, slash)));
            if (!rel.empty() && dir >= 0)
                ::unlinkat(dir, rel.substr(slash == std::string::npos ? 0 : slash + 1).c_str(), AT_REMOVEDIR);
        }
    }
    return done;
}

std::string TRouteCopy::Report(const TJournal& Journal, const TTakenBack& Done)
{
    auto files = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
    const std::string earlier = "An earlier installation into this folder had ";
    std::string text;
    if (Journal.Done && Done.KeptRemoved > 0)
        text = earlier + "ended without cleaning up; the " + files(Done.KeptRemoved) + " it had kept aside " +
               (Done.KeptRemoved == 1 ? "was" : "were") + " removed.";
    else if (!Journal.Done && Done.Restored + Done.Removed > 0)
        text = earlier + "been stopped on its way and was taken back (" + files(Done.Restored) + " put back, " +
               std::to_string(Done.Removed) + " removed).";
    if (!Done.LeftAny())
        return text;
    if (text.empty())
        text = earlier + (Journal.Done ? "ended without cleaning up." : "been stopped on its way.");
    return text + " " + LeftText(Done);
}

std::string TRouteCopy::LeftText(const TTakenBack& Done)
{
    // How many, and one of them named, so that the player can look.
    std::string text;
    auto add = [&](const std::vector<std::string>& paths, const std::string& one, const std::string& many,
                   const std::string& end) {
        if (!paths.empty())
            text += std::string(text.empty() ? "" : " ") +
                    (paths.size() == 1 ? "The file " + Quoted(paths[0]) + one
                                       : std::to_string(paths.size()) + " files" + many + Quoted(paths[0])) +
                    end + ".";
    };
    add(Done.Changed, " it names was made or changed since it began and was left as it is",
        " it names were made or changed since it began and were left as they are, such as ", "");
    add(Done.Beside, ", the one it had replaced, was kept there",
        " it had replaced were kept beside them under names of its own, such as ",
        Done.Beside.size() == 1 ? "; delete it when you no longer need it"
                                : "; delete them when you no longer need them");
    add(Done.Linked, " it names lies behind a link and was left as it is",
        " it names lie behind a link and were left as they are, such as ",
        "; a file it had replaced there lies beside it under a name that begins " +
            Quoted(OwnPrefix + Done.Token + "-"));
    return text;
}

void TRouteCopy::MakeFolders(const std::string& folder)
{
    std::vector<std::string> missing;
    std::string f = ExcludeTrailingPathDelimiter(folder);
    struct stat st {};
    while (!f.empty() && ::stat(f.c_str(), &st) != 0) {
        missing.push_back(f);
        f = ExcludeTrailingPathDelimiter(ExtractFilePath(f));
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        if (::mkdir(it->c_str(), 0755) != 0)
            Fail("Cannot create the folder", *it, errno);
}

void TRouteCopy::Move(std::size_t i, const std::string& To, const std::string& Part)
{
    TJob& job = FJournal.Files[i];
    // A name in the way is named itself: it may be hidden.
    auto fail = [&](const std::string& name, int error) { Fail("Cannot write", error == EEXIST ? name : job.To, error); };
    auto noteNew = [&](const std::string& path) {
        struct statx st {};
        if (!StatAt(AT_FDCWD, path, st))
            Fail("Cannot read", path, errno);
        job.New = TIdentity::From(st);
        Note("New" + std::to_string(i) + "=" + job.New.Text() + "\r\n", false);
    };
    // A file of the BVE folder's file system is moved, keeping what it is;
    // one of another (unknown until it is copied) is copied.
    if (job.New.Known()) {
        if (RenameNoReplace(job.From, To))
            return;
        if (errno != EXDEV)
            fail(To, errno);
    }

    // Across file systems the data go to a new file beside the target that
    // takes its place only when whole: a copy that fails (a full disk)
    // leaves a file of that name as it was.
    const int in = ::open(job.From.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        Fail("Cannot read", job.From, errno);
    const int out = ::open(Part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        fail(Part, error);
    }
    bool ok = CopyFileData(in, out);
    int error = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (ok) {
        try {
            noteNew(Part);
        } catch (...) {
            ::unlink(Part.c_str());
            throw;
        }
    }
    if (ok && Part != To && !RenameNoReplace(Part, To)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(Part.c_str());
        fail(To, error);
    }
    ::unlink(job.From.c_str());
}

void TRouteCopy::Install(std::size_t i)
{
    TJob& job = FJournal.Files[i];
    // A new file goes to its place at once where its folder is there and
    // no file has taken its name since the list was read.
    if (!job.Existed && job.New.Known() && RenameNoReplace(job.From, job.To))
        return;
    struct statx st {};
    const bool existed = StatAt(AT_FDCWD, job.To, st);
    // A file that is there has its folders.
    if (!existed)
        MakeFolders(ExtractFilePath(job.To));
    if (existed && S_ISDIR(st.stx_mode))
        Fail("Cannot write", job.To, EISDIR);
    // A file the user made read-only stays as it is.
    if (existed && IsWriteProtected(job.To))
        throw std::runtime_error("Cannot write \"" + job.To + "\": it is write-protected");
    // Short names of our own: the target's name may already be as long as a
    // name can be. What is left of them on a failure is taken back.
    const std::string part = AsideName(i, 'n');
    if (!existed) {
        Move(i, job.To, part);
        return;
    }
    // The file replaced is kept aside until the installation has ended;
    // what it is has been noted down before it moves (again, when it
    // changed since the list was read).
    if (!job.Kept.Of(st)) {
        job.Kept = TIdentity::From(st);
        Note("Kept" + std::to_string(i) + "=" + job.Kept.Text() + "\r\n", true);
    }
    Move(i, part, part);
    // The new file and the old one change places in one step where the file
    // system can; else the old one moves aside and the new one follows.
    if (::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, job.To.c_str(), RENAME_EXCHANGE) == 0) {
        FKept.push_back(part);
        return;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        Fail("Cannot write", job.To, errno);
    const std::string kept = AsideName(i, 'k');
    if (!RenameNoReplace(job.To, kept))
        Fail("Cannot write", errno == EEXIST ? kept : job.To, errno);
    FKept.push_back(kept);
    if (!RenameNoReplace(part, job.To))
        Fail("Cannot write", job.To, errno);
}

void TRouteCopy::Release()
{
    if (FJournalFd >= 0)
        ::close(FJournalFd);
    FJournalFd = -1;
    if (FRoot >= 0)
        ::close(FRoot);
    FRoot = -1;
    FLock.Unlock();
}

void TRouteCopy::RemoveJournal()
{
    ::unlink(FJournalPath.c_str());
    const TFd dir(::open(ExcludeTrailingPathDelimiter(ExtractFilePath(FJournalPath)).c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir >= 0)
        ::fsync(dir);
}

void TRouteCopy::Commit()
{
    if (FJournal.Begun) {
        // From here on the installation counts as done, even when it is
        // stopped while it cleans up. Where that cannot be noted down, the
        // journal goes first: a stop while the kept files go must not make
        // the next run take the new files back without the old ones.
        const bool noted = WriteAllData(FJournalFd, "Done\r\n", FDoneAt) && ::fdatasync(FJournalFd) == 0;
        if (!noted)
            RemoveJournal();
        for (const std::string& kept : FKept)
            ::unlink(kept.c_str());
        if (noted)
            RemoveJournal();
        FJournal.Begun = false;
    }
    Release();
}

bool TRouteCopy::RollBack()
{
    bool ok = true;
    if (FJournal.Begun) {
        const TTakenBack taken = TakeBack(FJournal, true);
        ok = taken.Failure.empty();
        // What failed is tried again by the next installation.
        if (taken.Failure.empty())
            ::unlink(FJournalPath.c_str());
        FRolledBack = !taken.Failure.empty() ? taken.Failure + "." : LeftText(taken);
        FJournal.Begun = false;
    }
    Release();
    return ok;
}
