#include "app/DesktopShell.h"
#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shlobj.h>
#include "core/Error.h"

namespace {

// A variant that holds its own copy of a text, as the shell's automation takes every argument.
struct TextVariant {
    VARIANT value;
    explicit TextVariant(const wchar_t* text)
    {
        VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(text);
        if (!value.bstrVal)
            throw MemoryError();
    }
    TextVariant(const TextVariant&) = delete;
    TextVariant& operator=(const TextVariant&) = delete;
    ~TextVariant() { VariantClear(&value); }
};

}  // namespace

// The desktop's window, its browser, the browser's view, the view's automation object and that
// object's application, which is the shell's own.
bool DesktopShell::Find()
{
    ComPtr<IShellWindows> windows;
    if (FAILED(
            CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_IShellWindows, windows.Receive())))
        return false;
    VARIANT location;
    VariantInit(&location);
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT root;
    VariantInit(&root);
    long window = 0;
    ComPtr<IDispatch> desktop;
    // S_FALSE and no object when the session has no desktop window of the shell.
    if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                              reinterpret_cast<IDispatch**>(desktop.Receive())) != S_OK ||
        !desktop.Get())
        return false;
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> background;
    ComPtr<IShellFolderViewDual> folderView;
    ComPtr<IDispatch> application;
    return SUCCEEDED(desktop->QueryInterface(IID_IServiceProvider, services.Receive())) &&
           SUCCEEDED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.Receive())) &&
           SUCCEEDED(browser->QueryActiveShellView(reinterpret_cast<IShellView**>(view.Receive()))) &&
           view.Get() &&
           SUCCEEDED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.Receive())) &&
           SUCCEEDED(background->QueryInterface(IID_IShellFolderViewDual, folderView.Receive())) &&
           SUCCEEDED(folderView->get_Application(reinterpret_cast<IDispatch**>(application.Receive()))) &&
           application.Get() && SUCCEEDED(application->QueryInterface(IID_IShellDispatch2, shell.Receive()));
}

void DesktopShell::Start(const Str& file, const Str& folder)
{
    if (!shell.Get())
        throw InternalError();
    // The shell starts the file in its own process and shows its own message when it cannot: a
    // missing file is told here instead, where the installer can report it.
    DWORD attributes = GetFileAttributesW(file.Text());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw WinError(ERROR_FILE_NOT_FOUND, file.Text());
    TextVariant arguments(L"");
    TextVariant directory(folder.Text());
    TextVariant operation(L"");
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    TextVariant name(file.Text());
    HRESULT result =
        shell->ShellExecute(name.value.bstrVal, arguments.value, directory.value, operation.value, show);
    // S_FALSE: the shell took the request and could not start the file.
    if (result != S_OK)
        throw WinError(int32_t(FAILED(result) ? result : E_FAIL), file.Text());
}
