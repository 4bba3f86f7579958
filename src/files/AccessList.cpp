#include "files/AccessList.h"
#include <aclapi.h>
#include <sddl.h>
#include "core/Error.h"

namespace {

// Full control for Administrators and SYSTEM, and read and execute (0x1200a9) for Users, on the
// folder and inherited by every folder and file inside; P protects the list from what is above.
// The owner is the Administrators group whatever the system's policy makes the owner of what an
// administrator creates: an administrator's own account may also run programs without the rights.
const wchar_t kAdministratorsOnly[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
const wchar_t kUsersReadExecute[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

// What lets a holder change the folder or what it holds, or take it over.
constexpr ACCESS_MASK kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD | DELETE |
                                        WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// The service account that owns the system's own files.
class TrustedInstallerSid {
public:
    TrustedInstallerSid()
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        if (!AllocateAndInitializeSid(&nt, 6, 80, 956008885, 3418522649u, 1831038044, 1856292632, 227114464,
                                      0, 0, &sid))
            sid = nullptr;
    }
    TrustedInstallerSid(const TrustedInstallerSid&) = delete;
    TrustedInstallerSid& operator=(const TrustedInstallerSid&) = delete;
    ~TrustedInstallerSid()
    {
        if (sid)
            FreeSid(sid);
    }
    PSID Get() const noexcept { return sid; }

private:
    PSID sid = nullptr;
};

bool IsTrusted(PSID sid, PSID user, const TrustedInstallerSid& trustedInstaller)
{
    if (!sid || !IsValidSid(sid))
        return false;
    return IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid) ||
           (trustedInstaller.Get() && EqualSid(sid, trustedInstaller.Get())) || (user && EqualSid(sid, user));
}

// Whether an entry gives someone untrusted a changing right. Every kind of entry begins with its
// header and its mask; only the plain kinds name their account right after the mask, so an allowing
// entry of another kind counts as anyone's.
bool GrantsOthers(const ACE_HEADER* header, PSID user, const TrustedInstallerSid& trustedInstaller)
{
    switch (header->AceType) {
        case ACCESS_DENIED_ACE_TYPE:
        case ACCESS_DENIED_OBJECT_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_ACE_TYPE:
        case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
            return false;
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
            const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
            PSID sid = const_cast<DWORD*>(&allowed->SidStart);
            // CREATOR OWNER's entry gives what is made inside to its maker, who is one of those whom the
            // other entries let make it: they are weighed already. CREATOR GROUP's is the maker's group,
            // which may be anyone's, and is weighed as anyone's.
            if (IsValidSid(sid) && IsWellKnownSid(sid, WinCreatorOwnerSid))
                return false;
            return (allowed->Mask & kChangingRights) && !IsTrusted(sid, user, trustedInstaller);
        }
        default:
            return (reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->Mask & kChangingRights) != 0;
    }
}

}  // namespace

ProtectedAccess::ProtectedAccess(FolderGrants grants)
{
    const wchar_t* text =
        grants == FolderGrants::AdministratorsOnly ? kAdministratorsOnly : kUsersReadExecute;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, descriptor.Receive(),
                                                              nullptr))
        ThrowLastError(nullptr);
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor.Get();
}

bool OthersMayChange(PSECURITY_DESCRIPTOR descriptor, PSID user)
{
    TrustedInstallerSid trustedInstaller;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    // The owner may always change the access list.
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
        !IsTrusted(owner, user, trustedInstaller))
        return true;
    BOOL present = FALSE;
    PACL list = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || !list)
        return true;
    for (DWORD i = 0; i < list->AceCount; i++) {
        void* entry = nullptr;
        if (!GetAce(list, i, &entry) ||
            GrantsOthers(static_cast<const ACE_HEADER*>(entry), user, trustedInstaller))
            return true;
    }
    return false;
}

const wchar_t* (*gFolderDescriptor)(const wchar_t* path) = nullptr;

bool OthersMayChangeFolder(const Str& path, HANDLE folder, PSID user)
{
    LocalOwner descriptor;
    const wchar_t* injected = gFolderDescriptor ? gFolderDescriptor(path.Text()) : nullptr;
    if (injected) {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(injected, SDDL_REVISION_1,
                                                                  descriptor.Receive(), nullptr))
            return true;
    } else if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, nullptr, nullptr, descriptor.Receive()) != ERROR_SUCCESS) {
        return true;
    }
    return OthersMayChange(descriptor.Get(), user);
}

ProcessUser::ProcessUser()
{
    HandleOwner token;
    DWORD length = 0;
    known = OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()) &&
            GetTokenInformation(token.Get(), TokenUser, buffer, sizeof buffer, &length);
}
