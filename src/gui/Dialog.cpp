#include "gui/Dialog.h"

#include <algorithm>

Dialog::Dialog(Form* owner, int32_t formId, FormFlags flags)
    : Form(flags, L"Dialog", owner, formId), modalOwner(owner)
{
}

Dialog::~Dialog()
{
    // The owner comes back before this window goes, so the activation returns to it.
    if (modalOwner && modalActive) {
        modalOwner->UnblockFor(this);
        modalActive = false;
    }
}

void Dialog::DefaultHandler(Message& m)
{
    if (m.message == WM_HELP && modalOwner) {
        if (HELPINFO* info = reinterpret_cast<HELPINFO*>(m.lParam)) {
            info->iContextType = HELPINFO_MENUITEM;
            info->iCtrlId = Id();
        }
        m.result = modalOwner->SendMsg(WM_HELP, m.wParam, m.lParam);
        return;
    }
    Form::DefaultHandler(m);
}

bool Dialog::ReportError(const Error& error)
{
    return modalOwner ? modalOwner->ReportError(error) : false;
}

void Dialog::Place()
{
    SetDpi(0);
    const int32_t d = Dpi();
    // The fonts come before SizeLimits, because the controls measure themselves with them.
    RebuildFonts(d);
    const ::SizeLimits limits = SizeLimits();
    // The minimum is applied last and wins over the maximum: 400 at 144 dpi is 600, cut to a
    // maximum of 500, then raised to a minimum of 550.
    const int32_t width = std::max(std::min(MulDiv(preferredWidth, d, 96), limits.maxWidth), limits.minWidth);
    const int32_t height =
        std::max(std::min(MulDiv(preferredHeight, d, 96), limits.maxHeight), limits.minHeight);

    Rect r = {0, 0, width, height};
    if (modalOwner) {
        modalOwner->PlaceDialog(r);
        ClampToWorkArea(r);
    } else {
        CenterInWorkArea(r);
    }
    SetBounds(r);
}

// Placed twice: showing may move the window to a monitor with another DPI.
void Dialog::RunModal(Control* defaultButton)
{
    Place();
    Show();
    Place();
    if (modalOwner && !modalActive) {
        modalOwner->BlockFor(this);
        modalActive = true;
    }
    if (defaultButton)
        defaultButton->SetFocus();
    RunLoop();
    if (modalOwner && modalActive) {
        modalOwner->UnblockFor(this);
        modalActive = false;
    }
    Hide();
}
