#pragma once
// The installation proper, without windows: the files "files.dat" lists are
// moved from the unpack folder into the BVE folder. Every line is checked
// before anything is written (it stays inside both folders, is not longer
// than a path may be, names a file the package holds, no part of it is a
// name of the installer's own, and the list has no more lines than the
// package has files), so a damaged or hostile list installs nothing. Names
// that differ in letter case only are one file, as in the Windows folder
// they stand for.
//
// One installation at a time writes into a BVE folder: it holds a lock on
// the folder from before its first change to its last clean-up. Before the
// first change it notes down in a journal (".kalmiro-<token>-journal", made
// to last through a power cut) which files and folders it will add, which
// files it will replace, and what each of those files is on disk (its
// inode, size, and the times it was made and last changed): the file it
// brings and the file it replaces. A replaced file is kept aside beside it until the installation
// has ended, under a name of this installation's own that no file had
// before (".kalmiro-<token>-k<i>" or "-n<i>", the name the new data arrived
// under). The journal lies in the BVE folder, or in its "railway" folder
// when the player may write there but not in the BVE folder itself.
//
// A failed or cancelled installation takes back what it changed; one that
// was killed or lost its power is taken back by the next installation into
// the folder, before it changes anything itself. Taking back acts only on
// what it can prove that installation made: its journal must be this
// user's own file, not a copy; it reaches files without following links
// out of the BVE folder (a run taking back its own work reaches them as it
// installed them); it removes or puts back only files under this
// installation's exact own names or files that are still exactly as the
// installation left them. Whatever
// else stands there now (a file the player made or changed since, a link)
// is left as it is and named in the report.
#include "platform/filelock.h"
#include "platform/textlines.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct statx;

class TRouteCopy {
public:
    // Source: the unpack folder; Target: the BVE folder. Native paths.
    TRouteCopy(std::string Source, std::string Target);
    ~TRouteCopy();
    TRouteCopy(const TRouteCopy&) = delete;
    TRouteCopy& operator=(const TRouteCopy&) = delete;

    // Takes the BVE folder's lock, takes back what an interrupted
    // installation left (see Recovered), reads and checks "files.dat" and
    // notes down the installation. Raises std::runtime_error with the reason
    // (a UTF-8 text naming the line or file); then nothing has changed
    // beyond that taking back, and the lock is free again.
    void Prepare();

    // What Prepare took back of an interrupted installation and what it
    // left as it was, for the player (UTF-8); empty when there was nothing.
    const std::string& Recovered() const { return FRecovered; }

    // The files to install, in list order (duplicates once).
    std::size_t Count() const { return FJournal.Files.size(); }
    // The list line of file i (ANSI).
    const std::string& Line(std::size_t i) const { return FJournal.Files[i].Line; }

    // Installs file i: makes its folder, then moves it (or copies it when
    // the folders lie on different file systems), replacing a file of that
    // name. Raises std::runtime_error naming the file and the system's
    // reason.
    void Install(std::size_t i);

    // After the last file: removes the files kept aside and the journal, and
    // frees the folder.
    void Commit();
    // Removes the files and folders this installation added and puts the
    // files it replaced back, then frees the folder. False when some of them
    // could not be; the journal then stays for the next installation.
    bool RollBack();
    // Why RollBack failed, or what it left as it was (files changed while
    // the installation ran), for the player; empty when neither.
    const std::string& RolledBack() const { return FRolledBack; }

    // The longest path the platform takes.
    static constexpr std::size_t MaxPathLength = 4096;

private:
    // What a file is on disk: it is the same file, unchanged, while these
    // stay as they were. The time it was made tells it from a file made
    // later under a number the system gave again.
    struct TIdentity {
        uint64_t Inode = 0;
        int64_t Size = -1; // -1: not known
        int64_t Modified = 0;
        int64_t Born = 0; // 0 where the file system does not tell
        bool Known() const { return Size >= 0; }
        bool Of(const struct statx& st) const;
        static TIdentity From(const struct statx& st);
        std::string Text() const;
    };
    struct TJob {
        std::string Line, From, To;
        bool Existed = false; // To existed when the list was read
        TIdentity New;        // the file this installation puts at To
        TIdentity Kept;       // the file it replaces there
    };
    // What an installation notes down before its first change, with disk
    // paths.
    struct TJournal {
        std::string Token;
        std::vector<std::string> Folders; // added, parents first
        std::vector<TJob> Files;          // in list order; index i names file i's kept-aside files
        bool Begun = false, Done = false;
    };
    // What taking back did and left.
    struct TTakenBack {
        std::size_t Restored = 0, Removed = 0, KeptRemoved = 0;
        std::vector<std::string> Changed; // files made or changed since, left as they are
        std::vector<std::string> Beside;  // files it had replaced, kept beside those
        std::vector<std::string> Linked;  // files behind a link, not looked at
        std::string Failure;              // why something of it could not be taken back
        std::string Token;
        bool LeftAny() const { return !Changed.empty() || !Beside.empty() || !Linked.empty(); }
    };

    // Reads and checks "files.dat" into the journal's files.
    void ReadList();
    void MakeFolders(const std::string& folder);
    // Moves the job's file to To, or across file systems copies it to Part
    // beside the target and renames that to To once it is whole. Never
    // replaces a file. Notes down what the file is before it takes To.
    // Failures name the target.
    void Move(std::size_t i, const std::string& To, const std::string& Part);
    // The disk path of Rel (ANSI, "/" inside) below Base, with the letter
    // case of what exists on disk, or of a name an earlier line gave; each
    // folder is listed once. Existed tells whether the last part was on disk.
    std::string Resolve(const std::string& Base, const std::string& Rel, bool* Existed = nullptr);
    std::string Child(const std::string& Folder, const std::string& Name, bool& OnDisk, bool& New);
    std::string AsideName(std::size_t i, char kind) const;
    // Path below the BVE folder, "/" inside.
    std::string Below(const std::string& path) const;

    void WriteJournal();
    // Adds a line to the journal after its first write; Sync makes it last
    // through a power cut.
    void Note(const std::string& line, bool Sync);
    // Takes back every journal an interrupted installation left in the BVE
    // folder or its "railway" folder; raises when one cannot be.
    void TakeBackEarlier();
    // Reads the journal Name in the open folder Dir (Path: the journal's
    // path for messages). False when it is no file (Why empty) or not one
    // this user's installer wrote there (Why tells so).
    bool ReadJournal(int Dir, const std::string& Name, const std::string& Path, TJournal& Journal,
                     std::string& Why) const;
    // Takes back (or, once Done, finishes) the installation Journal notes
    // down. The journal of an earlier run leads to no file behind a link out
    // of the BVE folder; this run's own reaches its files AsInstalled, the
    // way it installed them.
    TTakenBack TakeBack(const TJournal& Journal, bool AsInstalled) const;
    // One text for the player on what was taken back and left.
    static std::string Report(const TJournal& Journal, const TTakenBack& Done);
    static std::string LeftText(const TTakenBack& Done);
    // Closes the journal and frees the folder.
    void Release();
    // Removes this installation's journal, the removal made to last through
    // a power cut.
    void RemoveJournal();

    struct TEntry {
        std::string Name;
        bool OnDisk;
    };
    // Entries of a folder (on disk and named by earlier lines) by a key
    // that letter case does not change.
    std::unordered_map<std::string, std::unordered_multimap<std::string, TEntry>> FFolders;

    std::string FSource, FTarget;
    TFileLock FLock;
    int FRoot = -1; // the BVE folder, open
    TJournal FJournal;
    std::string FJournalPath;
    std::vector<std::string> FKept; // the files this installation kept aside
    int FJournalFd = -1;
    int64_t FDoneAt = 0;     // where the journal's reserved line is to say "Done"
    int64_t FJournalEnd = 0; // where the next line goes
    std::string FRecovered, FRolledBack;
};
