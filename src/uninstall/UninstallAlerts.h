#pragma once
#include "core/Array.h"
#include "core/Error.h"
#include "core/Str.h"
#include "gui/Form.h"
#include "install/InstallProgress.h"
#include "uninstall/Uninstaller.h"

// The questions and messages of a normal run, each an alert of the toolkit without an owner.
class UninstallAlerts : public UninstallQuestions {
public:
    UninstallAlerts();

    bool ConfirmUninstall(const Str& name) override;
    bool ConfirmUserFiles(const StrArray& files) override;
    bool RetryLocked(const Str& path) override;
    void ReportUnreadable(const Error& error) override;
    void ReportRefused(const DataCheck& check) override;

    // The closing message: removed, or removed but for what remained.
    // What was removed, what could not be, and which of the user's files were kept on request.
    void ReportResult(const Str& name, const StrArray& remaining, const StrArray& kept);
    void ReportNoDataFile();
    void ReportRelaunchFailure(bool refused);
    void ReportFailure(const Error& error);

private:
    // The choice of the button chosen; None when the question was closed without one.
    Choice Ask(const Str& message, const ButtonList& buttonList, AlertIcon icon);
    void Tell(const Str& message, AlertIcon icon);

    Str title;
};

// The fixed answers of a silent run: remove the program, keep the user's own files, skip what is
// in use, tell nothing.
class SilentAnswers : public UninstallQuestions {
public:
    bool ConfirmUninstall(const Str&) override { return true; }
    bool ConfirmUserFiles(const StrArray&) override { return false; }
    bool RetryLocked(const Str&) override { return false; }
    void ReportUnreadable(const Error&) override {}
    void ReportRefused(const DataCheck&) override {}
};

// Up to a screenful of names, one a line, and how many more there are.
Str ListForMessage(const StrArray& items);
