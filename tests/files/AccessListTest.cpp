/*
 * Tests the check whether anyone but administrators, the system or the installing user may change
 * a file or folder, and the protected descriptors that new folders are made with. The first test
 * turns SDDL texts into descriptors and gives each to OthersMayChange, with a user's SID or null.
 * The second builds descriptors by hand that have no access list. The last takes ProtectedAccess
 * for both kinds of grants, compares its text form, makes a folder with it and asks the same
 * question of the folder through an open handle.
 */
#include "files/AccessList.h"
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>
#include <string>
#include "files/TestFiles.h"

namespace {

// An account of a standard user, and TrustedInstaller, in the form SDDL takes.
#define USER L"S-1-5-21-1004336348-1177238915-682003330-1001"
// A macro and not a constant, so that it joins with the literals beside it into one SDDL string.
#define TI L"S-1-5-80-956008885-3418522649-1831038044-1856292632-227114464"

// Owns the descriptor that the conversion allocates, which has to be freed with LocalFree; a copy
// would free it twice. A text that does not convert fails the test but does not stop it, and sd
// then stays null.
struct Descriptor {
    PSECURITY_DESCRIPTOR sd = nullptr;
    explicit Descriptor(const wchar_t* sddl)
    {
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr))
            << sddl;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { LocalFree(sd); }
};

// Owns a SID in the same way. A null text leaves sid null, which is how a row without an
// installing user reaches OthersMayChange; LocalFree accepts null.
struct Sid {
    PSID sid = nullptr;
    explicit Sid(const wchar_t* text)
    {
        if (text)
            EXPECT_TRUE(ConvertStringSidToSidW(text, &sid)) << text;
    }
    Sid(const Sid&) = delete;
    Sid& operator=(const Sid&) = delete;
    ~Sid() { LocalFree(sid); }
};

}  // namespace

TEST(AccessList, DecidesWhoElseMayChangeFromTheDescriptor)
{
    // P keeps entries of the parent folder out, and OICI passes each entry on to the files and
    // folders made inside. The rows put different owners before this list, so that only the owner
    // decides their result.
    const wchar_t* kProtected = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    // One right that changes something is enough for a yes: 0x2, 0x4 and 0x40 are each tried
    // alone. 0x1201a9 is the read and run mask 0x1200a9 with 0x100 added, the right to set
    // attributes, and that does not count. An entry that only files made inside inherit (OIIO)
    // counts too.
    struct Row {
        const wchar_t* what;
        std::wstring sddl;
        const wchar_t* user;  // the installing user of a per-user place, or none
        // A denial never lowers the answer: where Users are first denied FW and then granted it,
        // true is expected, although Windows would stop at the denial. CREATOR OWNER counts only
        // if others can make something inside, since whoever makes it receives the grant.
        bool othersMay;
    } rows[] = {
        {L"administrators' and SYSTEM's alone", std::wstring(L"O:BA") + kProtected, nullptr, false},
        {L"users may read and run", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", nullptr,
         false},
        {L"owned by SYSTEM", std::wstring(L"O:SY") + kProtected, nullptr, false},
        {L"the system's own files", L"O:" TI L"D:PAI(A;;FA;;;" TI L")(A;;0x1200a9;;;BU)", nullptr, false},
        {L"no entry at all", L"O:BAD:P", nullptr, false},
        {L"no access list given", L"O:BA", nullptr, true},
        {L"owned by Users", std::wstring(L"O:BU") + kProtected, nullptr, true},
        {L"owned by a user", std::wstring(L"O:" USER) + kProtected, nullptr, true},
        {L"owned by the installing user, per user", std::wstring(L"O:" USER) + kProtected, USER, false},
        {L"the installing user's own, per user", L"O:" USER L"D:P(A;OICI;FA;;;" USER L")(A;OICI;FA;;;SY)",
         USER, false},
        {L"another user's, per user", L"O:BAD:P(A;OICI;FA;;;S-1-5-21-1-2-3-1002)", USER, true},
        {L"a folder made below C:\\",
         L"O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)"
         L"(A;ID;0x1301bf;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
         nullptr, true},
        {L"users may write", L"O:BAD:P(A;;FA;;;BA)(A;;FW;;;BU)", nullptr, true},
        {L"users may add a file", L"O:BAD:P(A;;FA;;;BA)(A;;0x2;;;BU)", nullptr, true},
        {L"users may add a folder", L"O:BAD:P(A;;FA;;;BA)(A;;0x4;;;BU)", nullptr, true},
        {L"users may delete what it holds", L"O:BAD:P(A;;FA;;;BA)(A;;0x40;;;BU)", nullptr, true},
        {L"everyone may delete it", L"O:BAD:P(A;;FA;;;BA)(A;;SD;;;WD)", nullptr, true},
        {L"users may change the access list", L"O:BAD:P(A;;FA;;;BA)(A;;WD;;;BU)", nullptr, true},
        {L"users may take it over", L"O:BAD:P(A;;FA;;;BA)(A;;WO;;;BU)", nullptr, true},
        {L"everyone generic write", L"O:BAD:P(A;;FA;;;BA)(A;;GW;;;WD)", nullptr, true},
        {L"authenticated users generic all", L"O:BAD:P(A;;FA;;;BA)(A;;GA;;;AU)", nullptr, true},
        {L"users may write the files made inside", L"O:BAD:P(A;;FA;;;BA)(A;OIIO;FW;;;BU)", nullptr, true},
        {L"users may make folders, CREATOR OWNER gets them",
         L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;CI;0x116;;;BU)(A;OICIIO;GA;;;CO)", nullptr, true},
        {L"CREATOR OWNER where only administrators make anything",
         L"O:" TI L"D:PAI(A;;FA;;;" TI L")(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;GA;;;CO)"
         L"(A;OICI;0x1200a9;;;BU)",
         nullptr, false},
        {L"CREATOR GROUP: the maker's group, anyone's", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICIIO;GA;;;CG)", nullptr,
         true},
        {L"users may set attributes only", L"O:BAD:P(A;;FA;;;BA)(A;;0x1201a9;;;BU)", nullptr, false},
        {L"a denial is not weighed", L"O:BAD:P(D;;FA;;;WD)(A;;FA;;;BA)", nullptr, false},
        {L"a denial before a grant is not trusted", L"O:BAD:P(D;;FW;;;BU)(A;;FA;;;BA)(A;;FW;;;BU)", nullptr,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Descriptor descriptor(row.sddl.c_str());
        Sid user(row.user);
        EXPECT_EQ(row.othersMay, OthersMayChange(descriptor.sd, user.sid));
    }
}

TEST(AccessList, NoAccessListLetsEveryone)
{
    // Built by hand: wine reads "D:NO_ACCESS_CONTROL" as an empty list instead of none.
    SECURITY_DESCRIPTOR descriptor;
    // A descriptor fresh from this call has neither an owner nor an access list.
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    Sid administrators(L"BA");
    // Administrators are made the owner so that the owner cannot be what makes the answers below
    // true.
    ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, administrators.sid, FALSE));
    EXPECT_TRUE(OthersMayChange(&descriptor, nullptr));
    // The list is now marked present but is null, which grants everyone full access. An empty list
    // grants nothing, which is why the row "no entry at all" expects false.
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_TRUE(OthersMayChange(&descriptor, nullptr));
}

// The descriptor that a folder is made with, and the folder read back as far as wine shows it: wine
// keeps no descriptor beside a file and makes one from the Unix mode bits, owned by the user that
// runs the program; Windows gives back the protected list itself.
TEST(AccessList, FoldersAreMadeWithAProtectedListOfTheGrants)
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    ProcessUser user;
    // The folder check at the end relies on this SID. With null, a folder owned by the running
    // user would count as open to others.
    ASSERT_NE(nullptr, user.Sid());
    for (FolderGrants grants : {FolderGrants::AdministratorsOnly, FolderGrants::UsersReadExecute}) {
        ProtectedAccess access(grants);
        wchar_t* text = nullptr;
        // Owner and access list are both asked for, as the check weighs both. The call allocates
        // the text, which LocalFree releases below.
        ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
            access.Descriptor(), SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            &text, nullptr));
        EXPECT_STREQ(grants == FolderGrants::AdministratorsOnly
                         ? L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"
                         : L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)",
                     text);
        LocalFree(text);
        // No user is passed, so the descriptor must hold without an exception for whoever
        // installs.
        EXPECT_FALSE(OthersMayChange(access.Descriptor(), nullptr));

        std::wstring folder = std::wstring(temp) + L"tarnwell-access-list";
        // A folder left by a run that was cut short would make CreateDirectoryW fail. Both rounds
        // use the same name, so it is removed at the end of each as well.
        RemoveTree(folder);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), access.Attributes()));
        {
            // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS, and READ_CONTROL is
            // enough to read its owner and access list. The inner block ends the life of opened
            // before the folder is removed.
            TestHandle opened(CreateFileW(folder.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
            ASSERT_NE(INVALID_HANDLE_VALUE, opened.handle);
            // The running user is passed as the installing user, because under wine the folder
            // belongs to that user and not to Administrators.
            EXPECT_FALSE(OthersMayChangeFolder(Str::FromText(folder.c_str()), opened.handle, user.Sid()));
        }
        RemoveTree(folder);
    }
}
