#include "core/Win32.h"
#include "install/CopyEntry.h"
#include <wchar.h>
#include "core/Array.h"
#include "core/Error.h"
#include "core/Language.h"
#include "install/InstallProgress.h"
#include "payload/FilePlacement.h"
#include "payload/format/EntryName.h"
#include "payload/PayloadArchive.h"
#include "settings/InstallContext.h"

namespace {

const wchar_t kDiskFullPolish[] =
    L"Brak miejsca na dysku docelowym.\n\nMożesz spróbować skasować niepotrzebne pliki i nacisnąć Ponów w "
    L"celu ponowienia lub przerwać istalację naciskając Anuluj.";
const wchar_t kDiskFullEnglish[] =
    L"There is no space on the destination disk.\n\nYou can try to delete some unused files and press the "
    L"Retry button or cancel installation by pressing the Cancel button.";
const wchar_t kInUseBeforePolish[] = L"Plik \"";
const wchar_t kInUseBeforeEnglish[] = L"The file \"";
const wchar_t kInUseAfterPolish[] =
    L"\"\njest aktualnie używany, albo nie masz praw do zapisu w katalogu.\n\nProszę zamknąć wszystkie "
    L"programy i nacisnąć Ponów w celu ponowienia lub przerwać istalację naciskając Anuluj.";
const wchar_t kInUseAfterEnglish[] =
    L"\"\nis currently in use, or you do not have write access to the directory.\n\nPlease close all "
    L"programs and press the Retry button  or cancel installation by pressing the Cancel button.";

// The question for a failed write, or null when the failure is not one the user can mend.
Str RetryQuestion(int32_t code, const Str& destination)
{
    switch (code) {
        case ERROR_DISK_FULL:
            return Str::FromText(Pick(kDiskFullPolish, kDiskFullEnglish));
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: {
            const wchar_t* before = Pick(kInUseBeforePolish, kInUseBeforeEnglish);
            const wchar_t* after = Pick(kInUseAfterPolish, kInUseAfterEnglish);
            return Str::Concat(before, int32_t(wcslen(before)), destination.Text(), destination.Length(),
                               after, int32_t(wcslen(after)));
        }
        default:
            return Str();
    }
}

}  // namespace

const wchar_t* RetryButtons()
{
    return Pick(L"+Ponów|-Anuluj", L"+Retry|-Cancel");
}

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
        int answer = progress.Ask(question.Text(), gInstall.title.Text(),
                                  RetryButtons(), AlertIcon::Error);
        if (answer != 0)
            throw Cancelled();
    }
}
