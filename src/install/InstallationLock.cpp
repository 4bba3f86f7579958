#include "core/Win32.h"
#include "install/InstallationLock.h"
#include "core/Format.h"
#include "core/SystemLibrary.h"

InstallationLock gInstallationLock;

namespace {

const wchar_t kLockPrefix[] = L"Tarnwell Setup ";
// The namespace's alias, the part before the backslash of the names inside it.
const wchar_t kNamespaceAlias[] = L"Tarnwell";
const wchar_t kGlobalPrefix[] = L"Global\\";

// The private namespace's functions exist from Windows 6.0 on and are looked up, like every
// function that older systems lack. Wine has no AddSIDToBoundaryDescriptor: there the lock keeps
// the session-wide name of a system without namespaces.
struct NamespaceFunctions {
    HANDLE(WINAPI* createBoundary)(LPCWSTR, ULONG);
    BOOL(WINAPI* addSid)(HANDLE*, PSID);
    VOID(WINAPI* deleteBoundary)(HANDLE);
    HANDLE(WINAPI* createNamespace)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
    HANDLE(WINAPI* openNamespace)(LPVOID, LPCWSTR);
    BOOLEAN(WINAPI* closeNamespace)(HANDLE, ULONG);
};

template <typename T>
void Find(T& function, const char* name)
{
    function = FindSystemFunctionAs<T>(L"kernel32.dll", name);
}

const NamespaceFunctions* FindNamespaceFunctions()
{
    static NamespaceFunctions functions;
    static bool looked = false;
    if (!looked) {
        Find(functions.createBoundary, "CreateBoundaryDescriptorW");
        Find(functions.addSid, "AddSIDToBoundaryDescriptor");
        Find(functions.deleteBoundary, "DeleteBoundaryDescriptor");
        Find(functions.createNamespace, "CreatePrivateNamespaceW");
        Find(functions.openNamespace, "OpenPrivateNamespaceW");
        Find(functions.closeNamespace, "ClosePrivateNamespace");
        looked = true;
    }
    bool complete = functions.createBoundary && functions.addSid && functions.deleteBoundary &&
                    functions.createNamespace && functions.openNamespace && functions.closeNamespace;
    return complete ? &functions : nullptr;
}

// The SID of the boundary: the administrators' group, or the user of the process's token.
bool AddBoundarySid(const NamespaceFunctions& functions, HANDLE* boundary, bool administrators)
{
    if (administrators) {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof sid;
        return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) &&
               functions.addSid(boundary, sid);
    }
    HandleOwner token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return false;
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } owner;
    DWORD size = 0;
    return GetTokenInformation(token.Get(), TokenUser, &owner, sizeof owner, &size) &&
           functions.addSid(boundary, owner.user.User.Sid);
}

// Another installer may close the namespace between a make that finds it and the open: then it is
// made again.
HANDLE MakeOrOpenNamespace(const NamespaceFunctions& functions, HANDLE boundary)
{
    for (int attempt = 0; attempt < 4; attempt++) {
        HANDLE space = functions.createNamespace(nullptr, boundary, kNamespaceAlias);
        if (space || GetLastError() != ERROR_ALREADY_EXISTS)
            return space;
        space = functions.openNamespace(boundary, kNamespaceAlias);
        if (space || GetLastError() != ERROR_PATH_NOT_FOUND)
            return space;
    }
    return nullptr;
}

}  // namespace

Str InstallationLockName(const Str& programName)
{
    constexpr int32_t prefixLength = int32_t(sizeof kLockPrefix / sizeof kLockPrefix[0]) - 1;
    Str name = Str::Concat(kLockPrefix, prefixLength, programName.Text(), programName.Length());
    wchar_t* text = name.Buffer();
    for (int32_t i = prefixLength; i < name.Length(); i++)
        text[i] = text[i] == L'\\' ? L'_' : wchar_t(ToUpperChar(text[i]));
    return name;
}

bool InstallationLock::Take(const Str& programName, bool administrators)
{
    Release();
    Str name = Str::FromText(kGlobalPrefix);
    if (const NamespaceFunctions* functions = FindNamespaceFunctions()) {
        boundary = functions->createBoundary(kNamespaceAlias, 0);
        if (!boundary || !AddBoundarySid(*functions, &boundary, administrators))
            return true;
        space = MakeOrOpenNamespace(*functions, boundary);
        if (!space)
            return true;
        name = Str::FromText(kNamespaceAlias);
        name.Append(L"\\", 1);
    }
    name.Append(InstallationLockName(programName));
    HANDLE handle = CreateMutexW(nullptr, FALSE, name.Text());
    DWORD error = GetLastError();
    *mutex.Receive() = handle;
    // A mutex that this user may not open is not the lock of an installer of his kind: only
    // another user can have made it, under the session-wide name of a system without namespaces.
    return !handle || error != ERROR_ALREADY_EXISTS;
}

void InstallationLock::Release() noexcept
{
    mutex.Close();
    if (!space && !boundary)
        return;
    // Whatever made them found the functions.
    const NamespaceFunctions* functions = FindNamespaceFunctions();
    if (space)
        functions->closeNamespace(space, 0);
    if (boundary)
        functions->deleteBoundary(boundary);
    space = nullptr;
    boundary = nullptr;
}
