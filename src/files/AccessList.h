#pragma once
#include "core/Win32.h"
#include "core/Handles.h"
#include "core/Str.h"

// Who may change a folder. A folder whose files administrators run, or whose records a run with
// administrator rights carries out, is trusted only when nobody else can write into it; the
// installer makes such folders with an access list of its own, nothing inherited from above.

enum class FolderGrants {
    AdministratorsOnly,  // Administrators and SYSTEM: full control
    UsersReadExecute,    // the same, and Users: read and execute, as in Program Files
};

// A protected access list (nothing inherited from the folders above) holding the grants, inherited
// by everything made inside: a security descriptor for a folder that is about to be made.
class ProtectedAccess {
public:
    explicit ProtectedAccess(FolderGrants grants);
    ProtectedAccess(const ProtectedAccess&) = delete;
    ProtectedAccess& operator=(const ProtectedAccess&) = delete;
    ~ProtectedAccess() = default;
    // For CreateDirectoryW: the folder has the access list from the moment it exists, so nobody can
    // put anything into it before the access list would have kept them out.
    SECURITY_ATTRIBUTES* Attributes() noexcept { return &attributes; }
    PSECURITY_DESCRIPTOR Descriptor() const noexcept { return descriptor.Get(); }

private:
    LocalOwner descriptor;
    SECURITY_ATTRIBUTES attributes = {};
};

// Whether anyone but Administrators, SYSTEM, TrustedInstaller and user may write or append to the
// object, delete it or what it holds, or change its access list or owner: by an entry of the access
// list, by an inheritable entry that what is made inside gets (CREATOR OWNER's too), or as its
// owner. No access list at all lets everyone. Denying entries are not weighed: whether one takes
// effect depends on the order and the groups of a caller that the descriptor does not name. user is
// the account that runs the installation (null for none): the user of a per-user one, or the
// administrator of an installation for all users, who is no other user.
bool OthersMayChange(PSECURITY_DESCRIPTOR descriptor, PSID user);
// The same decision over the descriptor of the folder open as handle (with READ_CONTROL) at path;
// true when the system cannot give it.
bool OthersMayChangeFolder(const Str& path, HANDLE folder, PSID user);

// Where the decision learns a folder's descriptor besides the system: a test's own, in the string
// form, for descriptors that wine cannot keep (it makes them from the Unix mode bits). Null in the
// program, and a null answer leaves the folder to the system.
extern const wchar_t* (*gFolderDescriptor)(const wchar_t* path);

// The user of the running process.
class ProcessUser {
public:
    ProcessUser();
    ProcessUser(const ProcessUser&) = delete;
    ProcessUser& operator=(const ProcessUser&) = delete;
    // Null when the system could not tell.
    PSID Sid() noexcept { return known ? reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid : nullptr; }

private:
    alignas(8) BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
    bool known = false;
};
