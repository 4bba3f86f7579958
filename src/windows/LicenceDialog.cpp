#include "windows/LicenceDialog.h"
#include <memory>
#include <new>
#include "core/Error.h"
#include "gui/Button.h"
#include "gui/ButtonsBar.h"
#include "gui/EditText.h"
#include "gui/ElasticGroup.h"
#include "windows/WindowTexts.h"

namespace {

constexpr int32_t kLines = 20;

}  // namespace

LicenceDialog::LicenceDialog(Form* owner) : Dialog(owner, kFormId) {}

LicenceDialog::~LicenceDialog() = default;

int32_t LicenceDialog::Run(Form* owner, const wchar_t* title, const wchar_t* text)
{
    std::unique_ptr<LicenceDialog> owned(new (std::nothrow) LicenceDialog(owner));
    if (!owned)
        throw MemoryError();
    LicenceDialog& dialog = *owned;
    dialog.SetTitle(title);

    ElasticGroup* group = Make<ElasticGroup>(false, &dialog);
    group->marginX = 8;
    group->marginY = 8;
    group->spacing = 8;
    // The licence is shown, not edited: it can be selected and copied, typing changes nothing.
    // The box has no tooltip; it would only repeat the title over the text that it covers.
    EditText* box = Make<EditText>(group, nullptr);
    box->SendMsg(EM_SETREADONLY, TRUE, 0);
    ButtonsBar* bar = Make<ButtonsBar>(group);
    Button* ok = Make<Button>(bar, L"OK", IDOK, kCloseTip.Text());

    dialog.preferredWidth = 500;
    box->SetText(text);
    box->minLines = kLines;
    box->maxLines = kLines;
    dialog.RunModal(ok);
    return dialog.resultKind;
}

void LicenceDialog::OnCommand(Message& m)
{
    int32_t id = LOWORD(m.wParam);
    // The edit box sends its notifications as commands too, with its own id in the low word; they
    // must not close the window.
    if (id != IDOK && id != IDCANCEL)
        return;
    resultKind = id;
    EndLoop();
}

void LicenceDialog::OnClose(Message&)
{
    // The close box brings no command id; without this Run would return the initial -1.
    resultKind = IDCANCEL;
    EndLoop();
}
