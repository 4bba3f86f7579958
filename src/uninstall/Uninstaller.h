#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Error.h"
#include "core/Str.h"
#include "uninstall/RemovalRules.h"
#include "install/UninstallData.h"

// Everything the removal needs to learn from the user, and everything it has to tell before it has
// removed anything. The alerts answer it in a normal run, fixed answers in a silent one.
class UninstallQuestions {
public:
    virtual ~UninstallQuestions() = default;
    // Whether to remove the program at all.
    virtual bool ConfirmUninstall(const Str& name) = 0;
    // Whether to delete these files too (names relative to the installation folder): they may
    // hold the user's own data.
    virtual bool ConfirmUserFiles(const StrArray& files) = 0;
    // A file or folder that is in use or may not be deleted: true to try again, false to skip it.
    virtual bool RetryLocked(const Str& path) = 0;
    virtual void ReportUnreadable(const Error& error) = 0;
    virtual void ReportRefused(const DataCheck& check) = 0;
};

enum class UninstallOutcome {
    Removed,      // the sequence ran to its end; remaining lists what stayed against its will
    Cancelled,    // the user said no: nothing was removed
    Refused,      // the data file broke the rules: nothing was removed
    Unreadable,   // the data file could not be read: nothing was removed
    OwnFileHeld,  // the journal has yet to put back the running uninstaller's file: nothing was removed
};

struct UninstallResult {
    UninstallOutcome outcome = UninstallOutcome::Unreadable;
    UninstallData data;
    StrArray remaining;  // full paths, and the registry key, of what could not be removed
    StrArray kept;       // full paths of the user's files that the user chose to keep

    // 0 when everything was removed, 1 otherwise.
    int32_t ExitCode() const;
};

// Finishes what the journal of a killed installation in the folder of dataFile describes, for the
// program that dataFile is named after, of the kind that self's name stands for: Recover's errors,
// and false when only self's own file is left to put back, which a copy of self has to do.
bool FinishJournal(const Str& dataFile, const Str& self);

// Finishes first what the journal of a killed installation in the folder of dataFile describes
// (its errors are raised; OwnFileHeld when only self's file is left to put back). Then removes the
// installation that dataFile (a full path) describes: the uninstall key and the shortcuts of its scope, the
// installed and listed files, the listed folders, the data file and, when it is empty, the installation
// folder. self is the running uninstaller, which is never deleted here: it cannot delete its own file while
// it runs.
UninstallResult RunUninstall(const Str& dataFile, const Str& self, UninstallQuestions& questions);
