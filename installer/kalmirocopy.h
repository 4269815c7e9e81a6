#pragma once
// The installation proper, without windows: the files "files.dat" lists are
// moved from the unpack folder into the BVE folder. Every line is checked
// before anything is written (it stays inside both folders, is not longer
// than a path may be, names a file the package holds, and the list has no
// more lines than the package has files), so a damaged or hostile list
// installs nothing. Names that differ in letter case only are one file, as
// in the Windows folder they stand for.
//
// One installation at a time writes into a BVE folder: it holds a lock on
// the folder from before its first change to its last clean-up. Before the
// first change it notes down in a journal in the BVE folder (".kalmiro-
// journal", made to last through a power cut) which files and folders it
// will add and which files it will replace. A replaced file is kept aside
// beside it until the installation has ended, under a name of this
// installation's own that no file had before (".kalmiro-<token>-k<i>"; new
// data arrive as "...-n<i>"). So a failed or cancelled installation can
// take everything back, and one that was killed or lost its power is taken
// back by the next installation into the folder, before it changes
// anything itself.

#include "platform/filelock.h"
#include "platform/textlines.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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

    // One line that tells what Prepare took back of an interrupted
    // installation; empty when there was none.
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

    // The longest path the platform takes.
    static constexpr std::size_t MaxPathLength = 4096;
    // The journal's name in the BVE folder.
    static constexpr char JournalName[] = ".kalmiro-journal";

private:
    struct TJob {
        std::string Line, From, To;
        bool Existed = false; // To existed when the list was read
    };
    // What an installation notes down before its first change, with disk
    // paths.
    struct TJournal {
        std::string Token;
        std::vector<std::string> Folders; // added, parents first
        std::vector<TJob> Files;          // in list order; index i names file i's kept-aside files
        bool Begun = false, Done = false;
    };

    // Reads and checks "files.dat" into the journal's files.
    void ReadList();
    void MakeFolders(const std::string& folder);
    // Moves the job's file to To, or across file systems copies it to Part
    // beside the target and renames that to To once it is whole. Never
    // replaces a file. Failures name the target.
    void Move(const TJob& Job, const std::string& To, const std::string& Part);
    // The disk path of Rel (ANSI, "/" inside) below Base, with the letter
    // case of what exists on disk, or of a name an earlier line gave; each
    // folder is listed once. Existed tells whether the last part was on disk.
    std::string Resolve(const std::string& Base, const std::string& Rel, bool* Existed = nullptr);
    std::string Child(const std::string& Folder, const std::string& Name, bool& OnDisk, bool& New);
    std::string AsideName(std::size_t i, char kind) const;

    void WriteJournal();
    void ReadJournal(TJournal& Journal) const;
    // Takes back (or, once Done, finishes) the installation Journal notes
    // down, and removes the journal when all went well. Report: one line for the player. False (and Failure set) when a
    // kept file could not be put back.
    bool TakeBack(const TJournal& Journal, std::string& Report, std::string& Failure) const;
    std::string JournalPath() const { return FTarget + "/" + JournalName; }
    // Closes the journal and frees the folder.
    void Release();

    struct TEntry {
        std::string Name;
        bool OnDisk;
    };
    // Entries of a folder (on disk and named by earlier lines) by a key
    // that letter case does not change.
    std::unordered_map<std::string, std::unordered_multimap<std::string, TEntry>> FFolders;

    std::string FSource, FTarget;
    TFileLock FLock;
    TJournal FJournal;
    std::vector<std::string> FKept; // the files this installation kept aside
    int FJournalFd = -1;
    int64_t FDoneAt = 0; // where the journal's last line is to say "Done"
    std::string FRecovered;
};
