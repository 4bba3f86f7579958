#include "install/JournalPlace.h"
#include <shlobj.h>
#include "core/Error.h"
#include "core/Format.h"
#include "core/Handles.h"
#include "files/AccessList.h"
#include "files/File.h"
#include "files/Path.h"
#include "install/DestinationRule.h"
#include "install/InstallTexts.h"

namespace {

const wchar_t* const kPlaceFolders[] = {L"Tarnwell", L"Journals"};
const wchar_t kJournalEnding[] = L".journal";

[[noreturn]] void RefusePlace(const Str& place, const UiText& reason)
{
    Str message = StrFormat(kJournalPlaceRefused.Text(), FormatArg::Text(place),
                            FormatArg::Text(Str::FromText(reason.Text())));
    throw ComposedError(message.Text());
}

Str ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) || !path[0])
        throw InternalError();
    return WithoutTrailingSeparator(Str::FromText(path));
}

bool IsPlainFolder(const Str& path)
{
    uint32_t attributes = ItemAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !IsLink(attributes);
}

// A folder of the place, made with the access list of its kind when it is missing; whoever made it,
// it must be a plain folder that nobody else may change.
void CheckPlaceFolder(const Str& path, ProtectedAccess* access, PSID user)
{
    if (!CreateDirectoryW(path.Text(), access ? access->Attributes() : nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        ThrowLastError(path.Text());
    HandleOwner folder(CreateFileW(path.Text(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!folder.IsValid() || !GetFileInformationByHandle(folder.Get(), &information))
        ThrowLastError(path.Text());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsPlainFolder(path))
        RefusePlace(path, kPlaceIsLink);
    if (OthersMayChangeFolder(path, folder.Get(), user))
        RefusePlace(path, kPlaceIsShared);
}

// The full final path of folder, which need not exist yet: that of the nearest folder on the way
// that does, with the names below it as they stand.
Str FinalFolderPath(const Str& folder)
{
    Str existing = WithoutTrailingSeparator(NormalizePath(folder.Text()));
    Str below;
    for (;;) {
        HandleOwner opened(CreateFileW(existing.Text(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        Str final = opened.IsValid() ? FinalPathOfHandle(opened.Get()) : Str();
        if (!final.IsEmpty()) {
            // A root's final path ends with its separator, and the names below bring their own.
            if (IsPathSeparator(final.Text()[final.Length() - 1]))
                final = Str::FromText(final.Text(), final.Length() - 1);
            return Str::Concat(final, below);
        }
        Str up = FolderOf(existing);
        if (up.Length() == 0 || up.Length() >= existing.Length())
            return Str::Concat(existing, below);
        below = Str::Concat(Str::Concat(Str::FromText(L"\\"), Str::FromText(existing.Text() + up.Length())),
                            below);
        existing = WithoutTrailingSeparator(up);
    }
}

}  // namespace

Str JournalNameFor(const Str& folder)
{
    Str path = FinalFolderPath(folder);
    // FNV-1a over the capitals, 64 bits wide: the name only has to tell folders apart, since nobody
    // but the installation's own rights can put a journal into the place.
    uint64_t hash = 14695981039346656037ull;
    for (int32_t i = 0; i < path.Length(); i++) {
        wchar_t unit = path.Text()[i];
        uint32_t folded = unit >= 0xD800 && unit <= 0xDFFF ? unit : ToUpperChar(unit);
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (folded >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    wchar_t name[17];
    for (int i = 0; i < 16; i++)
        name[i] = L"0123456789abcdef"[(hash >> (60 - 4 * i)) & 15];
    return Str::Concat(Str::FromText(name, 16), Str::FromText(kJournalEnding));
}

Str JournalPathFor(const Str& folder, bool perUser)
{
    Str place = ShellFolder(perUser ? CSIDL_LOCAL_APPDATA : CSIDL_COMMON_APPDATA);
    if (!IsPlainFolder(place))
        RefusePlace(place, kPlaceIsLink);
    ProcessUser user;
    ProtectedAccess access(FolderGrants::AdministratorsOnly);
    for (const wchar_t* name : kPlaceFolders) {
        place = Str::Concat(WithTrailingSeparator(place), Str::FromText(name));
        // The user's own folders inherit the user's access list from the profile.
        CheckPlaceFolder(place, perUser ? nullptr : &access, user.Sid());
    }
    return Str::Concat(WithTrailingSeparator(place), JournalNameFor(folder));
}
