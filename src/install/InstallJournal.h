#pragma once
#include "core/Win32.h"
#include "core/Array.h"
#include "core/NameIndex.h"
#include "core/Handles.h"
#include "core/Str.h"
#include "settings/ExistingInstallation.h"

// What one installation attempt has changed, kept on disk in the journals' own place
// (JournalPlace.h), never in the installation folder, so that the change can be undone exactly, by
// this run when it fails or by the next run when this one was killed. Every step is recorded before
// it is taken (and flushed to the disk when losing the record could lose an earlier file or key);
// each record is one line, and undoing it is safe whether its step was taken, half taken or not
// taken at all.
//
// A file that the run replaces is first moved aside to an unforeseeable name beside it (the same
// folder, so the same volume: a rename, never a copy, and no space needed), with its bytes, times
// and attributes; the rollback moves it back, success deletes it. The one file that must never be
// missing, the uninstaller, is copied aside instead and replaced in one move. The registry key of the
// installation is saved with all its values before it is written, and put back as it was.
class InstallJournal {
public:
    // Finishes what the journal of folder describes: the rollback of a run that was killed, or the
    // clean-up of one that had completed. Does nothing when there is none. The journal is carried out
    // only when every record is one that a run of programName in folder, for the current user when
    // perUser is set and for all users otherwise, could have written; steps inside the folder are
    // taken only through plain folders, never through a link or junction. ComposedError naming the
    // journal and the refused record, or the file that a step could not undo; the journal then stays.
    // running is the calling program's file: a running program's file cannot be replaced, so putting
    // it back is left out, and false tells that the journal stays for a run from elsewhere to finish.
    // A file of the journal's old name in the folder is no journal: whoever could write the folder
    // could have put it there, and it is neither read nor carried out.
    static bool Recover(const Str& folder, const Str& programName, bool perUser, const Str& running = Str());

    // Starts the journal of a run in folder, which exists, in the place of the installation's kind;
    // madeFolders are the folders on the way to it and the folder itself that the run made, outermost
    // first. The errors of checking the place and of creating the file.
    InstallJournal(const Str& folder, bool perUser, const StrArray& madeFolders = StrArray());
    InstallJournal(const InstallJournal&) = delete;
    InstallJournal& operator=(const InstallJournal&) = delete;

    // Makes the folder unless it exists (the parent must); false when it cannot be made.
    bool MakeFolder(const Str& path);
    // Clears the way for a new file at path: an existing file is moved aside, a missing one is
    // recorded as this run's. A folder of that name is left alone. A file in use (a running
    // program, a loaded library, a file held open without letting others write) is not moved:
    // WinError 32 naming path, as for the move's own failures.
    void ClearForNewFile(const Str& path);
    // Clears the way for a new file at path that must be there, whole, at every moment: the
    // uninstaller that the registered command starts. The file stays where it is and a copy of it,
    // with its bytes, times and attributes, is kept aside for the rollback; the new file is written
    // under the name returned, which is recorded as this run's, and PutInPlace moves it over path
    // in one move. A missing file is cleared as ClearForNewFile clears it, and path is returned.
    Str ClearBeside(const Str& path);
    // Moves the file written under the name that ClearBeside gave over path, in one move.
    void PutInPlace(const Str& written, const Str& path);
    // Removes a file that an earlier installation left and this one no longer wants, for good once
    // the run completes: it is moved aside as ClearForNewFile moves it. Nothing when there is none.
    void RemoveFile(const Str& path);
    // Puts back what ClearForNewFile moved aside, at once: for a new file that could not be made
    // after all, when the run goes on without it.
    void RestoreFile(const Str& path) noexcept;
    // Saves the key of the list with all its values, or that it did not exist, before the run
    // writes or deletes it.
    void SaveKey(ProgramList list, const Str& keyPath);
    // Before the run makes a key that does not exist; the rollback deletes it unless it holds
    // someone else's keys by then.
    void NoteNewKey(HKEY hive, const Str& keyPath);
    // Saves one value of a key (name empty for the default value), or that it did not exist, before
    // the run writes it.
    void SaveValue(HKEY hive, const Str& keyPath, const Str& name);
    // Before the run appends folder to the PATH of hive; made when the run makes the value.
    void AddPathEntry(HKEY hive, const Str& folder, bool made);

    // The run completed: its mark is flushed to the disk, then what was moved aside is deleted and the
    // journal with it. The errors of writing the mark, and nothing is deleted then: the run has not
    // completed and is to be rolled back.
    void Commit();
    // Undoes every step, newest first, and deletes the journal; false when a step could not be
    // undone, and the journal then stays for a later run.
    bool RollBack() noexcept;

private:
    void Append(const Str& record, bool durable);
    void MoveAside(const Str& path, DWORD attributes);
    Str Kept(const Str& path) const;

    Str folder;
    Str path;
    HandleOwner file;
    // A record that a failed write left in part and that could not be cut off again.
    bool torn = false;
    StrArray records;
    // The folders that this run made, each with its separator: nothing of an earlier installation
    // stands in them.
    NameIndex madeHere;
};

// Where the journal learns the attributes of the folders on a step's way besides their handles: a
// test's own answers for links that the system under test cannot make. Null in the program.
extern DWORD (*gWayAttributes)(const wchar_t* path);
