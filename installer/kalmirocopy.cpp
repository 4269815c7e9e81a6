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
#include <set>
#include <stdexcept>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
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

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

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
        // An installation that was stopped on its way (killed, or the power
        // failed) is taken back first.
        if (::lstat(JournalPath().c_str(), &st) == 0) {
            TJournal left;
            ReadJournal(left);
            std::string failure;
            if (!TakeBack(left, FRecovered, failure))
                throw std::runtime_error("An earlier installation into this folder was stopped on its way, and " +
                                         failure + ". Nothing else was changed.");
        }
        ReadList();
        // A token that begins no name in these folders yet.
        std::random_device random;
        for (bool used = true; used;) {
            FJournal.Token.clear();
            for (int k = 0; k < 10; ++k)
                FJournal.Token += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
            const std::string prefix = OwnPrefix + FJournal.Token;
            used = false;
            for (const auto& folder : FFolders)
                for (const auto& entry : folder.second)
                    used = used || StartsWith(entry.second.Name, prefix);
        }
        WriteJournal();
    } catch (...) {
        FLock.Unlock();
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
        if (SameText(ExtractFileName(rel).substr(0, sizeof OwnPrefix - 1), OwnPrefix))
            throw std::runtime_error("files.dat names a file of the installer's own: " + line);
        TJob job{line, Resolve(FSource, rel), {}};
        job.To = Resolve(FTarget, rel, &job.Existed);
        struct stat st {};
        if (::lstat(job.From.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            throw std::runtime_error("The package lacks the file " + line);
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

void TRouteCopy::WriteJournal()
{
    // Paths below the BVE folder, as the files of this system write them.
    auto line = [&](const char* key, const std::string& path) {
        const std::optional<std::string> model = ModelName(path.substr(FTarget.size()));
        if (!model)
            throw std::runtime_error("Cannot note down the name \"" + path + "\" in " + JournalName);
        return key + ToWindowsPath(*model) + "\r\n";
    };
    std::string text = "Token=" + FJournal.Token + "\r\n";
    for (const std::string& folder : FJournal.Folders)
        text += line("Folder=", folder);
    for (const TJob& job : FJournal.Files)
        text += line(job.Existed ? "Replaced=" : "Added=", job.To);
    text += "Begin\r\n";
    // The last line becomes "Done" in place, which needs no more room on
    // the disk.
    FDoneAt = int64_t(text.size());
    text += "Open\r\n";
    const std::string path = JournalPath();
    FJournalFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (FJournalFd < 0)
        Fail("Cannot write", path, errno);
    if (!WriteAllData(FJournalFd, text, 0) || !SyncFileAndEntry(FJournalFd, path)) {
        const int error = errno;
        ::close(FJournalFd);
        FJournalFd = -1;
        ::unlink(path.c_str());
        Fail("Cannot write", path, error);
    }
    FJournal.Begun = true;
}

void TRouteCopy::ReadJournal(TJournal& Journal) const
{
    TStrings lines;
    if (!LoadLines(JournalPath(), lines))
        Fail("Cannot read", JournalPath(), errno);
    auto path = [&](const std::string& line) {
        const std::string rel = PackageRelativePath(ValueOfLine(line));
        return rel.empty() ? std::string() : FTarget + "/" + NativeFileName(rel);
    };
    for (const std::string& line : lines) {
        const std::string key = NameOfLine(line);
        if (key == "Token")
            Journal.Token = ValueOfLine(line);
        else if (key == "Folder")
            Journal.Folders.push_back(path(line));
        else if (key == "Added" || key == "Replaced")
            Journal.Files.push_back({{}, {}, path(line), key == "Replaced"});
        Journal.Begun = Journal.Begun || line == "Begin";
        Journal.Done = Journal.Done || line == "Done";
    }
    // Cut short before it was begun, it was never acted on.
    Journal.Begun = Journal.Begun && !Journal.Token.empty();
}

bool TRouteCopy::TakeBack(const TJournal& Journal, std::string& Report, std::string& Failure) const
{
    bool ok = true;
    auto failed = [&](const std::string& text, int error) {
        if (ok)
            Failure = text + (error ? std::string(": ") + std::strerror(error) : std::string());
        ok = false;
    };
    std::size_t restored = 0, removed = 0;
    std::vector<bool> putBack(Journal.Files.size());
    if (Journal.Begun) {
        const std::string prefix = OwnPrefix + Journal.Token + "-";
        std::set<std::string> folders;
        for (const TJob& file : Journal.Files)
            if (!file.To.empty())
                folders.insert(ExcludeTrailingPathDelimiter(ExtractFilePath(file.To)));
        for (const std::string& folder : folders) {
            std::vector<std::string> names;
            std::error_code ec;
            for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec))
                if (StartsWith(entry->path().filename().string(), prefix))
                    names.push_back(entry->path().filename().string());
            for (const std::string& name : names) {
                const std::string path = folder + "/" + name;
                const char kind = name.size() > prefix.size() ? name[prefix.size()] : '\0';
                const char* digits = name.c_str() + prefix.size() + (kind ? 1 : 0);
                char* end = nullptr;
                const unsigned long i = std::strtoul(digits, &end, 10);
                if (kind == 'k' && !Journal.Done) {
                    // A replaced file goes back to its name, over the new one.
                    if (*end || end == digits || i >= Journal.Files.size() || Journal.Files[i].To.empty()) {
                        failed("\"" + path + "\" is not noted down in " + JournalPath(), 0);
                    } else if (::rename(path.c_str(), Journal.Files[i].To.c_str()) != 0) {
                        failed("\"" + path + "\" could not be put back as \"" + Journal.Files[i].To + "\"", errno);
                    } else {
                        putBack[i] = true;
                        ++restored;
                    }
                } else if (::unlink(path.c_str()) == 0) {
                    ++removed; // new data not yet in place, or a replaced file no longer needed
                }
            }
        }
        if (!Journal.Done) {
            for (std::size_t i = 0; i < Journal.Files.size(); ++i) {
                const std::string& to = Journal.Files[i].To;
                if (Journal.Files[i].Existed || putBack[i] || to.empty())
                    continue;
                if (::unlink(to.c_str()) == 0)
                    ++removed;
                else if (errno != ENOENT && errno != EISDIR)
                    failed("\"" + to + "\" could not be removed", errno);
            }
            for (auto it = Journal.Folders.rbegin(); it != Journal.Folders.rend(); ++it)
                if (!it->empty())
                    ::rmdir(it->c_str());
        }
    }
    if (ok)
        ::unlink(JournalPath().c_str());
    auto files = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
    if (!Journal.Begun || (Journal.Done && removed == 0))
        Report.clear();
    else if (Journal.Done)
        Report = "An earlier installation into this folder had ended without cleaning up; the " + files(removed) +
                 " it had kept aside were removed.";
    else
        Report = "An earlier installation into this folder had been stopped on its way and was taken back (" +
                 files(restored) + " put back, " + std::to_string(removed) + " removed).";
    return ok;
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

void TRouteCopy::Move(const TJob& Job, const std::string& To, const std::string& Part)
{
    // A name in the way is named itself: it may be hidden.
    auto fail = [&](const std::string& name, int error) { Fail("Cannot write", error == EEXIST ? name : Job.To, error); };
    if (RenameNoReplace(Job.From, To))
        return;
    if (errno != EXDEV)
        fail(To, errno);

    // Across file systems the data go to a new file beside the target that
    // takes its place only when whole: a copy that fails (a full disk)
    // leaves a file of that name as it was.
    const int in = ::open(Job.From.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        Fail("Cannot read", Job.From, errno);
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
    if (ok && Part != To && !RenameNoReplace(Part, To)) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(Part.c_str());
        fail(To, error);
    }
    ::unlink(Job.From.c_str());
}

void TRouteCopy::Install(std::size_t i)
{
    const TJob& job = FJournal.Files[i];
    struct stat st {};
    const bool existed = ::lstat(job.To.c_str(), &st) == 0;
    // A file that is there has its folders.
    if (!existed)
        MakeFolders(ExtractFilePath(job.To));
    if (existed && S_ISDIR(st.st_mode))
        Fail("Cannot write", job.To, EISDIR);
    // A file the user made read-only stays as it is.
    if (existed && IsWriteProtected(job.To))
        throw std::runtime_error("Cannot write \"" + job.To + "\": it is write-protected");
    // Short names of our own: the target's name may already be as long as a
    // name can be. What is left of them on a failure is taken back.
    const std::string part = AsideName(i, 'n');
    if (!existed) {
        Move(job, job.To, part);
        return;
    }
    // The file replaced is kept aside until the installation has ended.
    Move(job, part, part);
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
    FLock.Unlock();
}

void TRouteCopy::Commit()
{
    if (FJournal.Begun) {
        // From here on the installation counts as done, even when it is
        // stopped while it cleans up. Where that cannot be noted down, the
        // files kept aside still go: the new ones are all in place.
        if (WriteAllData(FJournalFd, "Done\r\n", FDoneAt))
            ::fdatasync(FJournalFd);
        for (const std::string& kept : FKept)
            ::unlink(kept.c_str());
        ::unlink(JournalPath().c_str());
        FJournal.Begun = false;
    }
    Release();
}

bool TRouteCopy::RollBack()
{
    bool ok = true;
    if (FJournal.Begun) {
        std::string report, failure;
        ok = TakeBack(FJournal, report, failure);
        FJournal.Begun = false;
    }
    Release();
    return ok;
}
