#include "core/Win32.h"
#include "gui/ErrorReport.h"

#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "core/Str.h"
#include "gui/AlertDialog.h"

namespace {

const UiText kOutOfMemory = {L"Brak pamięci. Operacja nie może być wykonana.",
                             L"Out of memory. Operation could not be completed."};

}  // namespace

void ShowError(const wchar_t* title, Form* owner, const Error& error) noexcept
{
    try {
        Str message = ErrorMessage(error);
        // A fixed text: out of memory there may be nothing left to build another one with.
        const wchar_t* text = message.IsEmpty() ? kOutOfMemory.Text() : message.Text();
        AlertDialog::Run(owner, text, title, L"+OK", AlertIcon::Warning);
    } catch (...) {
        // The report is the last word on a failure; a report that fails itself stays silent.
    }
}
