/*
 * Judges a run before anything is installed, working on the settings in gInstall, the script and
 * the folder the user chose. Every check is a gate: it returns when the run may go on and
 * otherwise throws Abort with the exit code already stored in the application context. What nobody
 * can override goes through Refuse, while a newer version, a shared folder and low disk space are
 * put to the user as a question, where only the one agreeing answer lets the run continue. The
 * ReasonOf tables turn a fault into the sentence shown for it, and the version and size functions
 * at the end supply what the questions compare and print.
 */
#include "core/Win32.h"
#include "install/InstallChecks.h"
#include "core/AppContext.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Handles.h"
#include "core/Language.h"
#include "files/AccessList.h"
#include "files/Path.h"
#include "install/CopyEntry.h"
#include "install/DestinationRule.h"
#include "install/EnvironmentPath.h"
#include "install/FileTypes.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "install/UninstallData.h"
#include "install/UninstallRegistration.h"
#include "settings/InstallContext.h"
#include "settings/InstallScript.h"
#include "payload/format/FileTypeRules.h"

using ArchiveFormat::ScriptKeyId;

namespace {

// The checks of the script are about the installer itself, so they speak as the installer.
const wchar_t kCheckTitle[] = L"Tarnwell";

// Never returns, so callers need no return after it. Abort is built without arguments: the cause
// leaves this function only as the stored exit code and the message shown.
[[noreturn]] void Refuse(InstallProgress& progress, const Str& message, const wchar_t* title, AlertIcon icon,
                         int32_t exitCode)
{
    AppContext::Current().exitCode = exitCode;
    progress.Tell(message.Text(), title, icon);
    throw Abort();
}

// Null stands for no fault: CheckSettings lets the name pass on it. A new fault value therefore
// needs a row here, or names with that fault would go through without a word.
const UiText* ReasonOf(ProgramNameFault fault)
{
    static const struct {
        ProgramNameFault fault;
        // Held by reference, so that the address returned below is that of the text object itself
        // and not of something local to this function.
        const UiText& reason;
    } kReasons[] = {
        {ProgramNameFault::Separator, kNameHoldsSeparator},
        {ProgramNameFault::DotName, kNameIsDot},
        {ProgramNameFault::DeviceName, kNameIsDevice},
        {ProgramNameFault::Colon, kNameHoldsColon},
        {ProgramNameFault::BadCharacter, kNameHoldsBadCharacter},
        {ProgramNameFault::TrailingDotOrBlank, kNameEndsWithDotOrBlank},
    };
    for (const auto& row : kReasons)
        if (row.fault == fault)
            return &row.reason;
    return nullptr;
}

// As with the names, a fault without a row gives null, and CheckDestination then takes the folder
// as keeping the rule and goes on to look for other programs in it.
const UiText* ReasonOf(FolderFault fault)
{
    static const struct {
        FolderFault fault;
        const UiText& reason;
    } kReasons[] = {
        {FolderFault::NoFolder, kFolderMissing}, {FolderFault::Form, kFolderNotPlain},
        {FolderFault::Root, kFolderIsRoot},      {FolderFault::Protected, kFolderProtected},
        {FolderFault::Link, kFolderIsLink},
    };
    for (const auto& row : kReasons)
        if (row.fault == fault)
            return &row.reason;
    return nullptr;
}

// The name of another program whose data file lies in folder; null when there is none. A file that
// cannot be read as one belongs to nobody; the one of this program's data file name is the
// upgrade's and the update's to judge.
Str OtherDataFileIn(const Str& folder, const Str& programName)
{
    Str own = Str::Concat(programName, Str::FromText(L".uns"));
    Str pattern = Str::Concat(WithTrailingSeparator(folder), Str::FromText(L"*.uns"));
    WIN32_FIND_DATAW found;
    // A folder that does not exist yet, or holds no such file, ends here as no other program.
    FindOwner find(FindFirstFileW(pattern.Text(), &found));
    if (!find.IsValid())
        return Str();
    // The first match is already in found when the loop begins, so the next one is asked for at
    // the end; each continue jumps to that request and skips nothing.
    do {
        // Only plain files are read: a directory cannot be a data file, and a reparse point could
        // lead to one that lies elsewhere. The own name is compared without regard to case, as
        // Windows compares file names.
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            own.EqualsIgnoreCase(found.cFileName))
            continue;
        Str file = Str::Concat(WithTrailingSeparator(folder), Str::FromText(found.cFileName));
        Str name;
        // A lack of memory says nothing about the file, so it is passed on. Its handler must stay
        // ahead of the one for Error, which moves on to the next file.
        try {
            name = UninstallData::Read(file).name;
        } catch (const MemoryError&) {
            throw;
        } catch (const Error&) {
            continue;
        }
        // A data file under another file name that still names this program, or names none, is no
        // reason to refuse.
        if (!name.IsEmpty() && !name.EqualsIgnoreCase(programName.Text()))
            return name;
    } while (FindNextFileW(find.Get(), &found));
    return Str();
}

// Another program installed in folder, by its data file or by its entry in the list of installed
// programs; null when there is none.
Str OtherProgramIn(const Str& folder, const Str& programName)
{
    // The data file decides first; the list of installed programs is searched only when no data
    // file names another program.
    Str other = OtherDataFileIn(folder, programName);
    return other.IsNull() ? OtherEntryInFolder(folder, programName) : other;
}

// No folder lies deeper below its drive.
constexpr int32_t kMostFolderLevels = 4096;

// Beyond any real version part, a time stamp among them; a longer number stops here rather than
// overflow.
constexpr uint64_t kLargestPart = 999999999999999ull;

// The numbers of a dotted version; false when it is none.
bool ReadVersion(const Str& version, InlineArray<uint64_t>& parts)
{
    const wchar_t* p = version.Text();
    const wchar_t* end = p + version.Length();
    parts.Create();
    for (;;) {
        // Met at the start of every part, so an empty text, "1." and "1..2" are all no versions.
        if (p == end || *p < L'0' || *p > L'9')
            return false;
        uint64_t number = 0;
        // The limit is tested before multiplying, so the product stays below kLargestPart. Parts
        // of 16 digits or more, leading zeros aside, all end as kLargestPart and compare as equal.
        for (; p != end && *p >= L'0' && *p <= L'9'; p++)
            number = number < kLargestPart / 10 ? number * 10 + uint64_t(*p - L'0') : kLargestPart;
        parts.Append(number);
        // Whatever follows the digits is skipped up to the next dot: "1.10b3.2" gives 1, 10 and 2,
        // the 3 being part of what is skipped.
        while (p != end && *p != L'.')
            p++;
        if (p == end)
            return true;
        p++;
    }
}

// Whatever the packer let through, the installer registers no type that would run what it opens,
// and puts on PATH no folder outside its own.
void CheckAdditionSettings(InstallProgress& progress)
{
    StrArray types = SplitExtensions(ScriptSetting<ScriptKeyId::FileTypes>());
    for (int32_t i = 0; i < types.Count(); i++) {
        const Str& type = types.At(i);
        if (IsRegistrableExtension(type))
            continue;
        // The extension has failed already; asking about its form alone tells which of the two
        // reasons to show. The first bad extension ends the run, so later ones are not reported.
        const UiText& reason = ArchiveFormat::IsWellFormedExtension(type.Text(), size_t(type.Length()))
                                   ? kTypeProtected
                                   : kTypeMalformed;
        Str message = StrFormat(kBadFileType.Text(), FormatArg::Text(type),
                                FormatArg::Text(Str::FromText(reason.Text())));
        Refuse(progress, message, kCheckTitle, AlertIcon::Warning, kExitStartFailed);
    }
    Str pathFolder = PathFolderSetting(ScriptSetting<ScriptKeyId::AddToPath>());
    if (!pathFolder.IsEmpty() && !IsInstallableName(pathFolder)) {
        Str message = StrFormat(kBadPathFolder.Text(), FormatArg::Text(pathFolder));
        Refuse(progress, message, kCheckTitle, AlertIcon::Warning, kExitStartFailed);
    }
}

}  // namespace

void CheckSettings(InstallProgress& progress)
{
    // The two missing settings come before CheckProgramNames, as its message quotes the name at
    // fault.
    if (gInstall.programName.IsEmpty())
        Refuse(progress, Str::FromText(kNoProgramName.Text()), kCheckTitle, AlertIcon::Warning,
               kExitStartFailed);
    if (gInstall.exeFile.IsEmpty())
        Refuse(progress, Str::FromText(kNoExeFile.Text()), kCheckTitle, AlertIcon::Warning, kExitStartFailed);
    ProgramNameCheck check = CheckProgramNames();
    if (const UiText* reason = ReasonOf(check.fault)) {
        Str message = StrFormat(kBadProgramName.Text(), FormatArg::Text(check.name),
                                FormatArg::Text(Str::FromText(reason->Text())));
        Refuse(progress, message, kCheckTitle, AlertIcon::Warning, kExitStartFailed);
    }
    CheckAdditionSettings(progress);
}

// The folder's own rule comes first, and the search for another program runs only in a folder that
// has passed it. Both outcomes share one message, with why as its second part.
void CheckDestination(InstallProgress& progress)
{
    FolderFault fault = CheckInstallationFolder(gInstall.installDir, !gInstall.perUser, ProtectedFolders());
    const UiText* reason = ReasonOf(fault);
    Str why = reason ? Str::FromText(reason->Text()) : Str();
    if (!reason) {
        // Installed over, another program would lose its files and its uninstaller would remove ours.
        Str other = OtherProgramIn(gInstall.installDir, gInstall.programName);
        // This program's own earlier installation does not count as another, so installing over it
        // passes.
        if (other.IsNull())
            return;
        why = StrFormat(kFolderOfAnotherProgram.Text(), FormatArg::Text(other));
    }
    Str message =
        StrFormat(kRefusedFolder.Text(), FormatArg::Text(gInstall.installDir), FormatArg::Text(why));
    Refuse(progress, message, InstallTitle().Text(), AlertIcon::Error, kExitRefusedFolder);
}

void CheckUpdateFolder(InstallProgress& progress, bool holdsInstallation)
{
    if (holdsInstallation)
        return;
    Str message = StrFormat(kNothingToUpdate.Text(), FormatArg::Text(gInstall.installDir),
                            FormatArg::Text(gInstall.programName));
    Refuse(progress, message, InstallTitle().Text(), AlertIcon::Error, kExitNothingToUpdate);
}

void ConfirmDowngrade(InstallProgress& progress, const Str& installed, const Str& version)
{
    int order = 0;
    // The installed version is the first operand, so an order above 0 means that it is the newer:
    // 1.10 installed against 1.9 gives 1 and asks, while equal versions give 0 and pass. The order
    // may be read only after CompareVersions has returned true.
    if (gInstall.allowDowngrade || !CompareVersions(installed, version, order) || order <= 0)
        return;
    Str title = InstallTitle();
    Str question = StrFormat(kNewerInstalled.Text(), FormatArg::Text(installed),
                             FormatArg::Text(gInstall.programName), FormatArg::Text(version));
    if (progress.Ask(question.Text(), title.Text(), kDowngradeButtons, AlertIcon::Warning) == Choice::Yes)
        return;
    AppContext::Current().exitCode = kExitNewerInstalled;
    throw Abort();
}

// The folder is opened with READ_CONTROL, the right that reading its access list takes, and with
// FILE_FLAG_BACKUP_SEMANTICS, without which CreateFileW opens no directory.
void CheckSharedFolder(InstallProgress& progress)
{
    if (gInstall.perUser || gInstall.updateMode || gInstall.allowSharedFolder ||
        LiesInProgramFiles(gInstall.installDir))
        return;
    // A folder that does not exist yet is made with the access list of Program Files.
    HandleOwner folder(CreateFileW(gInstall.installDir.Text(), READ_CONTROL,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.IsValid())
        return;
    ProcessUser user;
    if (!OthersMayChangeFolder(gInstall.installDir, folder.Get(), user.Sid()))
        return;
    Str title = InstallTitle();
    Str question = StrFormat(kSharedFolder.Text(), FormatArg::Text(gInstall.installDir));
    if (progress.Ask(question.Text(), title.Text(), kContinueAnywayButtons, AlertIcon::Warning) ==
        Choice::Continue)
        return;
    AppContext::Current().exitCode = kExitRefusedFolder;
    throw Abort();
}

void CheckFreeSpace(InstallProgress& progress, const Str& folder, uint64_t needed)
{
    uint64_t free = 0;
    // Exactly the needed amount is enough. The size of free means something only when FreeBytesFor
    // succeeded, hence the order of the two tests.
    if (!FreeBytesFor(folder, free) || free >= needed)
        return;
    Str title = InstallTitle();
    Str question = StrFormat(kLowSpace.Text(), FormatArg::Text(folder), FormatArg::Text(ByteCountText(free)),
                             FormatArg::Text(ByteCountText(needed)));
    if (progress.Ask(question.Text(), title.Text(), kContinueAnywayButtons, AlertIcon::Warning) ==
        Choice::Continue)
        return;
    AppContext::Current().exitCode = kExitNoSpace;
    throw Abort();
}

bool FreeBytesFor(const Str& folder, uint64_t& bytes)
{
    // The folder itself need not exist yet: the installation makes it.
    Str existing = WithTrailingSeparator(NormalizePath(folder.Text()));
    for (int32_t level = 0; level < kMostFolderLevels; level++) {
        DWORD attributes = GetFileAttributesW(existing.Text());
        // A file of that name does not count as the folder, so the climb goes on above it. With
        // only C:\Apps present, C:\Apps\New\Sub is answered by C:\Apps after two steps up.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ULARGE_INTEGER available;
            // The first figure is what the calling user may still use, which a disk quota can make
            // smaller than the free space of the whole disk.
            if (!GetDiskFreeSpaceExW(existing.Text(), &available, nullptr, nullptr))
                return false;
            bytes = available.QuadPart;
            return true;
        }
        Str parent = ParentFolder(existing);
        // Each step has to shorten the path. A parent that is no shorter means that the top was
        // reached without finding a folder, as on a drive that is not there.
        if (parent.Length() >= existing.Length())
            return false;
        existing = parent;
    }
    return false;
}

Str ByteCountText(uint64_t bytes)
{
    static const wchar_t* const kUnits[] = {L"KB", L"MB", L"GB", L"TB"};
    uint64_t unitBytes = 1024;
    int unit = 0;
    // Stops at the last of the four units, so larger sizes stay in TB; 3 is the index of that unit
    // and has to follow kUnits.
    while (unit < 3 && bytes >= unitBytes * 1024) {
        unitBytes *= 1024;
        unit++;
    }
    // Tenths of the unit, rounded up: what is needed is never shown smaller than it is.
    uint64_t tenths = (bytes * 10 + unitBytes - 1) / unitBytes;
    // The 2 is the length of the unit names, so a name of another length in kUnits would need it
    // changed.
    FormatArg name = FormatArg::Text(kUnits[unit], 2);
    // From 100 units on, and for whole numbers, no decimal is shown, and the rounding is upwards
    // again: 1001 tenths become 101. Below that, 12900000 bytes are 124 tenths of a MB and read
    // "12.4 MB"; one byte reads "0.1 KB".
    if (tenths >= 1000 || tenths % 10 == 0)
        return StrFormat(L"[] []", FormatArg::Int(int32_t((tenths + 9) / 10)), name);
    const wchar_t* decimal = gUiLanguage == kPolish ? L"," : L".";
    return StrFormat(L"[][][] []", FormatArg::Int(int32_t(tenths / 10)), FormatArg::Text(decimal, 1),
                     FormatArg::Int(int32_t(tenths % 10)), name);
}

bool CompareVersions(const Str& a, const Str& b, int& order)
{
    InlineArray<uint64_t> first;
    InlineArray<uint64_t> second;
    // On failure order is left as the caller set it.
    if (!ReadVersion(a, first) || !ReadVersion(b, second))
        return false;
    order = 0;
    int32_t count = first.Count() > second.Count() ? first.Count() : second.Count();
    // The first differing part decides and ends the loop. For 2 against 2.0.1 the shorter version
    // is filled up with zeros, the third part compares 0 with 1, and order becomes -1.
    for (int32_t i = 0; i < count && order == 0; i++) {
        uint64_t x = i < first.Count() ? first.At(i) : 0;
        uint64_t y = i < second.Count() ? second.At(i) : 0;
        if (x != y)
            order = x < y ? -1 : 1;
    }
    return true;
}
