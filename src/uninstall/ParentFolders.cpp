#include "core/Win32.h"
#include "core/Handles.h"
#include "uninstall/ParentFolders.h"
#include <wchar.h>
#include "files/File.h"
#include "files/Path.h"
#include "uninstall/RemovalRules.h"

namespace {

// The path at which the system reached an open folder, as "C:\..." or "\\server\share\..." rather
// than in the "\\?\" form it gives; empty when it cannot tell.
Str ReachedPathOf(HANDLE folder)
{
    Str final = FinalPathOfHandle(folder);
    if (final.IsEmpty())
        return Str();
    const wchar_t* text = final.Text();
    int32_t written = final.Length();
    if (_wcsnicmp(text, L"\\\\?\\UNC\\", 8) == 0)
        return Str::Concat(L"\\\\", 2, text + 8, written - 8);
    if (wcsncmp(text, L"\\\\?\\", 4) == 0)
        return Str::FromText(text + 4, written - 4);
    return final;
}

// Everything is checked on the handle that deletes the folder, so that a folder swapped for a link
// after a check is not what goes. The system reaches the folder at its own path only when no link
// lies on the way to it; wine follows a link even when asked to open the link itself, and removes
// the folder that it points to when asked to remove the link.
bool RemoveEmptyPlainFolder(const Str& path, const ProtectedFolderList& protectedFolders)
{
    if (IsLink(ItemAttributes(path)))
        return false;
    HandleOwner folder(CreateFileW(
        path.Text(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.IsValid())
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(folder.Get(), &information) ||
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsLink(information.dwFileAttributes))
        return false;
    Str reached = ReachedPathOf(folder.Get());
    if (reached.IsEmpty() || !SamePath(reached, path) ||
        CheckInstallFolder(reached, protectedFolders) != FolderFault::None)
        return false;
    // The system refuses this for a folder that is not empty.
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(folder.Get(), FileDispositionInfo, &disposition, sizeof disposition) !=
           0;
}

}  // namespace

void RemoveCreatedParentFolders(const Str& folder, int32_t count, const ProtectedFolderList& protectedFolders)
{
    // Without a final separator the system opens a link itself rather than what it points to.
    Str parent = WithoutTrailingSeparator(folder);
    for (int32_t i = 0; i < count; i++) {
        parent = WithoutTrailingSeparator(ParentFolder(parent));
        if (!RemoveEmptyPlainFolder(parent, protectedFolders))
            return;
    }
}
