#include "install/Shortcuts.h"
#include "core/Handles.h"
#include <shlobj.h>
#include <shobjidl.h>
#include "core/Error.h"
#include "install/InstallJournal.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "settings/InstallContext.h"

namespace {

const wchar_t kLinkExtension[] = L".lnk";

// Runs after the link is saved, so a folder that cannot be resolved costs only the refresh and is
// passed over in silence.
void NotifyShell(HWND window, int folderId) noexcept
{
    ItemList folder;
    if (FAILED(SHGetSpecialFolderLocation(window, folderId, &folder.items)))
        return;
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST, folder.items, nullptr);
}

// False means that a property or the saving failed; an exception means that the link object could
// not be created. AddShortcut handles both alike. Save stands last in the chain because it writes
// the properties set before it.
bool SaveLink(const Str& lnk, const Str& name, const Str& target)
{
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.Receive())))
        throw InternalError();
    ComPtr<IPersistFile> file;
    return SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.Receive())) &&
           SUCCEEDED(link->SetDescription(name.Text())) &&
           SUCCEEDED(link->SetIconLocation(target.Text(), 0)) && SUCCEEDED(link->SetPath(target.Text())) &&
           SUCCEEDED(link->SetShowCmd(SW_SHOW)) && SUCCEEDED(file->Save(lnk.Text(), FALSE));
}

void AddAsking(InstallProgress& progress, InstallJournal& journal, int folderId, const Str& name,
               const Str& target, const wchar_t* question)
{
    try {
        AddShortcut(progress, journal, folderId, name, target);
        return;
    } catch (...) {
        // Whatever went wrong, the question is the only message.
    }
    if (progress.Ask(question, gInstall.title.Text(), kContinueButtons, AlertIcon::Error) == Choice::Cancel)
        throw Cancelled();
}

}  // namespace

// Read from the link's item list,
// which keeps every letter: wine's GetPath gives a best-fit ANSI form of the path, in which "ł"
// is "l" and the path no longer lies in the installation folder.
Str ShortcutTarget(const Str& lnk)
{
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.Receive())))
        return Str();
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.Receive())) ||
        FAILED(file->Load(lnk.Text(), STGM_READ)))
        return Str();
    ItemList items;
    if (FAILED(link->GetIDList(&items.items)) || !items.items)
        return Str();
    wchar_t target[MAX_PATH + 1] = {};
    if (!SHGetPathFromIDListEx(items.items, target, MAX_PATH + 1, GPFIDL_DEFAULT))
        return Str();
    return Str::FromText(target);
}

int StartMenuFolder(bool perUser)
{
    return perUser ? CSIDL_PROGRAMS : CSIDL_COMMON_PROGRAMS;
}

int EarlierStartMenuFolder(bool perUser)
{
    return perUser ? CSIDL_STARTMENU : CSIDL_COMMON_STARTMENU;
}

int DesktopFolder(bool perUser)
{
    return perUser ? CSIDL_DESKTOPDIRECTORY : CSIDL_COMMON_DESKTOPDIRECTORY;
}

Str ShortcutPath(HWND window, int folderId, const Str& name)
{
    // SHGetPathFromIDListW is not told the size of the buffer and expects room for at least
    // MAX_PATH characters.
    wchar_t path[MAX_PATH + 1];
    {
        ItemList folder;
        if (FAILED(SHGetSpecialFolderLocation(window, folderId, &folder.items)))
            throw InternalError();
        if (!SHGetPathFromIDListW(folder.items, path))
            throw InternalError();
    }
    const wchar_t* pieces[] = {path, L"\\", name.Text(), kLinkExtension, nullptr};
    return Str::Join(pieces);
}

void AddShortcut(InstallProgress& progress, InstallJournal& journal, int folderId, const Str& name,
                 const Str& target)
{
    HWND window = progress.OwnerWindow();
    Str lnk = ShortcutPath(window, folderId, name);
    journal.ClearForNewFile(lnk);
    bool saved = false;
    try {
        saved = SaveLink(lnk, name, target);
    } catch (...) {
    }
    // The installation may go on without this shortcut: the earlier one stays as it was.
    if (!saved) {
        journal.RestoreFile(lnk);
        throw InternalError();
    }
    NotifyShell(window, folderId);
}

void AddStartMenuShortcut(InstallProgress& progress, InstallJournal& journal, const Str& name,
                          const Str& target)
{
    AddAsking(progress, journal, StartMenuFolder(gInstall.perUser), name, target,
              kStartMenuShortcutFailed.Text());
}

void AddDesktopShortcut(InstallProgress& progress, InstallJournal& journal, const Str& name,
                        const Str& target)
{
    AddAsking(progress, journal, DesktopFolder(gInstall.perUser), name, target,
              kDesktopShortcutFailed.Text());
}
