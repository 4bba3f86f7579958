#include "core/Win32.h"
#include "install/CopyEntry.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Format.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "payload/FilePlacement.h"
#include "payload/format/EntryName.h"
#include "payload/PayloadArchive.h"
#include "settings/InstallContext.h"

namespace {

// The question for a failed write, or null when the failure is not one the user can mend.
Str RetryQuestion(int32_t code, const Str& destination)
{
    switch (code) {
        case ERROR_DISK_FULL:
            return Str::FromText(kDiskFull.Text());
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return StrFormat(kInUse.Text(), FormatArg::Text(destination));
        default:
            return Str();
    }
}

}  // namespace

bool IsInstallableName(const Str& name)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "entry names are UTF-16");
    return ArchiveFormat::IsSafeEntryName(reinterpret_cast<const char16_t*>(name.Text()),
                                          uint32_t(name.Length()));
}

void CopyEntry(InstallProgress& progress, const Str& entryName, const Str& destination)
{
    ByteArray buffer;
    CopyEntry(progress, entryName, destination, buffer);
}

void CopyEntry(InstallProgress& progress, const Str& entryName, const Str& destination, ByteArray& buffer)
{
    if (!IsInstallableName(entryName))
        throw CrcError(entryName.Text());
    PayloadArchive::ReadEntry(entryName.Text(), entryName.Length(), buffer);
    // The code decides, not the class: any Error with one of the asked-about codes gets the question.
    // Every retry writes the same bytes again.
    for (;;) {
        Str question;
        try {
            WriteFileReplacing(destination, buffer);
            buffer.Resize(0);
            return;
        } catch (const Error& error) {
            question = RetryQuestion(error.Code(), destination);
            if (question.IsNull())
                throw;
        }
        int answer =
            progress.Ask(question.Text(), gInstall.title.Text(), kRetryButtons.Text(), AlertIcon::Error);
        if (answer != 0)
            throw Abort();
    }
}
