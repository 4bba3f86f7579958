#include "core/Win32.h"
#include "install/InstallSequence.h"
#include <memory>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/ErrorMessage.h"
#include "core/Format.h"
#include "core/NameIndex.h"
#include "files/AccessList.h"
#include "files/Path.h"
#include "install/CopyEntry.h"
#include "install/CopyLists.h"
#include "install/CopyMeter.h"
#include "install/DestinationRule.h"
#include "install/EnvironmentPath.h"
#include "install/FileTypes.h"
#include "install/InstallChecks.h"
#include "install/InstallJournal.h"
#include "install/InstallLog.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "install/RollBack.h"
#include "install/Shortcuts.h"
#include "install/UninstallData.h"
#include "install/UninstallRegistration.h"
#include "payload/PayloadArchive.h"
#include "settings/ExistingInstallation.h"
#include "settings/InstallContext.h"
#include "settings/InstallScript.h"
#include "writing/BackgroundWriter.h"
#include "writing/FilePlacement.h"

using ArchiveFormat::ScriptKeyId;

namespace {

void ShowStatus(InstallProgress& progress, const StatusLines& status)
{
    progress.SetStatus(status.text.Text(), status.detail.Text());
}

// folder, one backslash and name, as they stand.
Str InFolder(const Str& folder, const Str& name)
{
    return Str::Concat(folder.Text(), folder.Length(), L"\\", 1, name.Text(), name.Length());
}

// The data file of the installation that an update brings up to date; false when there is none or
// it cannot be read.
bool ReadEarlierData(const Str& dataFile, UninstallData& earlier)
{
    if (GetFileAttributesW(dataFile.Text()) == INVALID_FILE_ATTRIBUTES)
        return false;
    try {
        earlier = UninstallData::Read(dataFile);
        return true;
    } catch (const MemoryError&) {
        throw;
    } catch (const Error&) {
        return false;
    }
}

// One program serves both kinds of installation and tells them apart by the name that it is
// installed under, so a payload with one uninstaller record installs it under either name.
Str UninstallerEntry(const Str& wanted, bool perUser)
{
    const Str other = Str::FromText(perUser ? L"_unsetup.exe" : L"_unsetupu.exe");
    PayloadEntry entry;
    if (PayloadArchive::Find(wanted.Text(), wanted.Length(), entry) ||
        !PayloadArchive::Find(other.Text(), other.Length(), entry))
        return wanted;
    return other;
}

const wchar_t* const kUninstallerNames[] = {L"_unsetup.exe", L"_unsetupu.exe"};

bool IsUninstallerName(const Str& name)
{
    for (const wchar_t* uninstaller : kUninstallerNames)
        if (name.EqualsIgnoreCase(uninstaller))
            return true;
    return false;
}

// The names of a list that the installation writes as ordinary files: the uninstaller is written
// as the uninstaller, once, whatever a pattern of the copy list matches.
StrArray WithoutUninstallers(const StrArray& names)
{
    StrArray kept;
    kept.Create();
    for (int32_t i = 0; i < names.Count(); i++)
        if (!IsUninstallerName(names.At(i)))
            kept.Append(names.At(i));
    return kept;
}

// What a reinstallation or an update no longer ships stays listed in the data file, so that
// uninstalling still removes it. The earlier data file lies in a folder that others may write:
// only names that stay inside the folder are taken over.
void KeepEarlierEntries(InstallPlan& plan, const UninstallData& earlier)
{
    // The data file lists the files last installed first.
    StrArray earlierFiles;
    earlierFiles.Create();
    for (int32_t i = earlier.autoDeleteFiles.Count() - 1; i >= 0; i--) {
        Str name = earlier.autoDeleteFiles.At(i);
        if (IsInstallableName(name) && !IsUninstallerName(name))
            earlierFiles.Append(name);
    }
    StrArray earlierDirectories;
    earlierDirectories.Create();
    for (int32_t i = 0; i < earlier.autoDeleteDirectories.Count(); i++) {
        Str name = earlier.autoDeleteDirectories.At(i);
        if (IsInstallableName(WithoutTrailingSeparator(name)))
            earlierDirectories.Append(name);
    }
    plan.listedFiles = UniteLists(plan.sources, earlierFiles);
    plan.listedDirectories = UniteLists(plan.directories, earlierDirectories);
    SortShortestFirst(plan.listedDirectories);
    plan.earlierParentFolders = earlier.createdParentFolders;
    plan.earlierAdditions = earlier.additions;
}

uint64_t FileBytes(const Str& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.Text(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The installed bytes of what the data file lists, the uninstaller and the data file, in KiB
// rounded up: the size the list of installed programs shows.
uint32_t InstalledKiB(const InstallPlan& plan)
{
    uint64_t bytes = FileBytes(plan.uninstallerPath) + FileBytes(plan.dataFile);
    Str folder = WithTrailingSeparator(gInstall.installDir);
    for (int32_t i = 0; i < plan.listedFiles.Count(); i++) {
        Str name = plan.listedFiles.At(i);
        if (IsInstallableName(name))
            bytes += FileBytes(Str::Concat(folder, name));
    }
    uint64_t kib = (bytes + 1023) / 1024;
    return kib > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(kib);
}

EntryDetails DetailsOf(const InstallPlan& plan)
{
    EntryDetails details;
    const wchar_t* quiet[] = {plan.uninstallCommand.Text(), L" /S", nullptr};
    details.quietUninstallCommand = Str::Join(quiet);
    details.installLocation = gInstall.installDir;
    details.aboutUrl = plan.aboutUrl;
    details.helpUrl = plan.helpUrl;
    details.installDate = InstallDateToday();
    details.estimatedSizeKiB = InstalledKiB(plan);
    return details;
}

InstallPlan PreparePlan()
{
    InstallPlan plan;
    const Str& installDir = gInstall.installDir;
    plan.keyPath = UninstallKeyPath(gInstall.programName);
    plan.dataFile = InFolder(installDir, Str::Concat(gInstall.programName, Str::FromText(L".uns")));
    UninstallData earlier;
    bool hasEarlier = ReadEarlierData(plan.dataFile, earlier);
    plan.holdsInstallation = hasEarlier && earlier.name.EqualsIgnoreCase(gInstall.programName.Text());
    // An update keeps the kind of the installation that it updates, whoever runs it: its uninstaller
    // and the data file's scope stay those of the uninstall entry.
    if (gInstall.updateMode && hasEarlier)
        gInstall.perUser = earlier.privateInstall;
    plan.entryList = gInstall.updateMode && hasEarlier ? earlier.EntryList()
                                                       : EntryList(gInstall.perUser, gInstall.program64Bit);
    if (!gInstall.updateMode)
        plan.otherBuild = FindOtherBuildEntry(plan.entryList, gInstall.programName);
    plan.uninstallerName = Str::FromText(gInstall.perUser ? L"_unsetupu.exe" : L"_unsetup.exe");
    plan.uninstallerEntry = UninstallerEntry(plan.uninstallerName, gInstall.perUser);
    plan.uninstallerPath = InFolder(installDir, plan.uninstallerName);
    const wchar_t* command[] = {L"\"",  plan.uninstallerPath.Text(), L"\" \"", plan.dataFile.Text(), L"\"",
                                nullptr};
    plan.uninstallCommand = Str::Join(command);
    plan.exePath = InFolder(installDir, gInstall.exeFile);

    plan.publisher = ScriptSetting<ScriptKeyId::Publisher>();
    plan.version = ScriptSetting<ScriptKeyId::Version>();
    plan.deleteFiles = ScriptSetting<ScriptKeyId::DeleteFiles>();
    plan.askDeleteFiles = ScriptSetting<ScriptKeyId::AskDeleteFiles>();
    plan.deleteDirectories = ScriptSetting<ScriptKeyId::DeleteDirectories>();

    plan.aboutUrl = ScriptSetting<ScriptKeyId::AboutUrl>();
    plan.helpUrl = ScriptSetting<ScriptKeyId::HelpUrl>();

    plan.sources = WithoutUninstallers(BuildCopyList(ScriptSetting<ScriptKeyId::CopyFiles>()));
    plan.targets = PrefixAll(installDir, plan.sources);
    plan.directories = BuildDirectoryList(plan.sources);
    plan.directoryTargets = PrefixAll(installDir, plan.directories);
    plan.listedFiles = plan.sources;
    plan.listedDirectories = plan.directories;
    plan.createdFolders.Create();

    Str pathFolder = PathFolderSetting(ScriptSetting<ScriptKeyId::AddToPath>());
    if (!pathFolder.IsNull())
        plan.pathFolder = pathFolder.IsEmpty() ? installDir : InFolder(installDir, pathFolder);
    plan.fileTypes = SplitExtensions(ScriptSetting<ScriptKeyId::FileTypes>());
    plan.progId = FileTypeProgId(gInstall.programName);
    plan.typeDescription = ScriptSetting<ScriptKeyId::FileTypeDescription>();
    if (plan.typeDescription.IsEmpty())
        plan.typeDescription = gInstall.programName;

    gInstall.title = InstallTitle();
    if (hasEarlier)
        KeepEarlierEntries(plan, earlier);
    return plan;
}

// The hive of the run's PATH entry and file types: keys that the registry's two views share, so a
// 64-bit program's lie where a 32-bit one's do.
HKEY RegistrationHive()
{
    return gInstall.perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// What the run will add to PATH and to the file types, decided before the data file is written. An
// entry or a key that an earlier installation in the folder added stays recorded as that one's, so
// that the uninstaller still takes it back; an update adds nothing and keeps the earlier record.
void PlanAdditions(InstallPlan& plan)
{
    const SystemAdditions& earlier = plan.earlierAdditions;
    if (gInstall.updateMode) {
        plan.additions = earlier;
        return;
    }
    SystemAdditions& additions = plan.additions;
    if (!plan.pathFolder.IsNull()) {
        bool exists = false;
        Str path = ReadPath(RegistrationHive(), exists);
        if (!PathListHolds(path, plan.pathFolder)) {
            additions.pathEntry = plan.pathFolder;
            additions.pathValueMade = !exists;
        } else if (IsSameFolder(earlier.pathEntry, plan.pathFolder)) {
            additions.pathEntry = earlier.pathEntry;
            additions.pathValueMade = earlier.pathValueMade;
        }
    }
    additions.fileTypes = plan.fileTypes;
    NameIndex registered;
    for (int32_t i = 0; i < plan.fileTypes.Count(); i++)
        registered.Add(plan.fileTypes.At(i), i);
    StrArray keptKeys;
    keptKeys.Create();
    for (int32_t i = 0; i < earlier.madeTypeKeys.Count(); i++)
        if (registered.Contains(ExtensionOfTypeKey(earlier.madeTypeKeys.At(i))))
            keptKeys.Append(earlier.madeTypeKeys.At(i));
    additions.madeTypeKeys = UniteLists(MissingTypeKeys(RegistrationHive(), plan.fileTypes), keptKeys);
}

// The data file's text, once the folders on the way are made: the uninstaller removes again those
// above the installation folder that this run or the earlier installation made.
void ComposeUninstallText(InstallPlan& plan)
{
    int32_t madeParents = plan.createdFolders.Count() > 0 ? plan.createdFolders.Count() - 1 : 0;
    int32_t parents = madeParents > plan.earlierParentFolders ? madeParents : plan.earlierParentFolders;
    PlanAdditions(plan);
    plan.uninstallText =
        BuildUninstallData(gInstall.installDir, plan.listedFiles, plan.listedDirectories, plan.deleteFiles,
                           plan.askDeleteFiles, plan.deleteDirectories, gInstall.exeFile,
                           gInstall.programName, plan.entryList, parents, gUiLanguage, plan.additions);
}

bool IsComplete(const InstallPlan& plan)
{
    return plan.sources.Count() > 0 && !gInstall.exeFile.IsEmpty() && !gInstall.programName.IsEmpty();
}

// The decoded size of an entry; nothing for one that the payload lacks, whose copy fails anyway.
uint64_t EntrySize(const Str& name)
{
    PayloadEntry entry;
    return PayloadArchive::Find(name.Text(), name.Length(), entry) ? entry.size : 0;
}

// The decoded bytes of the uninstaller and of the entries of a copy list.
uint64_t PlannedBytes(const Str& uninstallerEntry, const StrArray& sources)
{
    uint64_t total = EntrySize(uninstallerEntry);
    for (int32_t i = 0; i < sources.Count(); i++)
        total += EntrySize(sources.At(i));
    return total;
}

// Every file, the data file too, is new where it is written: what stood there is moved aside
// first, for the rollback to put back. A file in use cannot be moved: its question is the copy's.
// Once cleared, the target no longer exists, and its file can be written while the next ones are
// decoded.
void InstallEntry(InstallProgress& progress, InstallJournal& journal, const Str& name, const Str& target,
                  ByteArray& buffer, CopyMeter& meter, BackgroundWriter* writer, int32_t tag)
{
    if (!IsInstallableName(name))
        throw CrcError(name.Text());
    RetryWhileAsked(progress, target, [&] { journal.ClearForNewFile(target); });
    CopyEntryInBackground(progress, name, target, buffer, meter, writer, tag);
}

// The registered uninstall command starts this file: a run killed at any moment leaves it whole, the
// earlier one until the new one, written beside it, replaces it in one move.
void InstallUninstaller(InstallProgress& progress, InstallJournal& journal, const InstallPlan& plan,
                        ByteArray& buffer, CopyMeter& meter)
{
    if (!IsInstallableName(plan.uninstallerEntry))
        throw CrcError(plan.uninstallerEntry.Text());
    const Str& target = plan.uninstallerPath;
    Str written;
    RetryWhileAsked(progress, target, [&] { written = journal.ClearBeside(target); });
    CopyEntry(progress, plan.uninstallerEntry, written, buffer, &meter);
    RetryWhileAsked(progress, target, [&] { journal.PutInPlace(written, target); });
}

// Below this many files the writer's threads would save less time than their memory is worth.
constexpr int32_t kFilesWorthThreads = 64;

// What the writer could not write is written again here, where the user can be asked about it.
// Its bytes were counted when it was handed over.
void WriteAgain(InstallProgress& progress, const InstallPlan& plan, BackgroundWriter& writer,
                ByteArray& buffer)
{
    InlineArray<int32_t> failed = writer.Finish();
    for (int32_t i = 0; i < failed.Count(); i++) {
        int32_t tag = failed.At(i);
        CopyEntry(progress, plan.sources.At(tag), plan.targets.At(tag), buffer);
    }
}

void InstallFiles(InstallProgress& progress, InstallJournal& journal, const InstallPlan& plan)
{
    ShowStatus(progress, kCopying);
    journal.ClearForNewFile(plan.dataFile);
    WriteTextFileReplacing(plan.dataFile, plan.uninstallText);
    // The bar runs by bytes, so the sizes are known before the first one is written.
    InlineArray<uint64_t> sizes;
    sizes.Create();
    const uint64_t uninstallerSize = EntrySize(plan.uninstallerEntry);
    uint64_t total = uninstallerSize;
    for (int32_t i = 0; i < plan.sources.Count(); i++) {
        sizes.Append(EntrySize(plan.sources.At(i)));
        total += sizes.At(i);
    }
    CopyMeter meter(progress, total);
    // One decode buffer for every file: it grows to the largest entry instead of a block per file.
    ByteArray buffer;
    // A failure or a Cancel stops the writer before the rollback begins.
    BackgroundWriter writer;
    BackgroundWriter* behind = plan.sources.Count() >= kFilesWorthThreads ? &writer : nullptr;
    meter.Next(plan.uninstallerName, uninstallerSize);
    InstallUninstaller(progress, journal, plan, buffer, meter);
    // A folder that cannot be made shows up as a failed copy of its first file.
    for (int32_t i = 0; i < plan.directoryTargets.Count(); i++)
        journal.MakeFolder(plan.directoryTargets.At(i));
    for (int32_t i = 0; i < plan.sources.Count(); i++) {
        meter.Next(plan.sources.At(i), sizes.At(i));
        InstallEntry(progress, journal, plan.sources.At(i), plan.targets.At(i), buffer, meter, behind, i);
        if (writer.Failed())
            WriteAgain(progress, plan, writer, buffer);
    }
    WriteAgain(progress, plan, writer, buffer);
    meter.Finish();
}

// The Start Menu shortcut that an earlier version put straight into the Start Menu folder, where
// Windows no longer lists it; null when there is none of this installation's there.
Str EarlierStartMenuShortcut(InstallProgress& progress)
{
    Str lnk;
    try {
        lnk = ShortcutPath(progress.OwnerWindow(), EarlierStartMenuFolder(gInstall.perUser),
                           gInstall.programName);
    } catch (const Error&) {
        return Str();
    }
    if (GetFileAttributesW(lnk.Text()) == INVALID_FILE_ATTRIBUTES)
        return Str();
    // One of the same name that points elsewhere is another program's.
    Str target = ShortcutTarget(lnk);
    return !target.IsEmpty() && LiesInFolder(target, gInstall.installDir) ? lnk : Str();
}

void CompleteInstallation(InstallProgress& progress, InstallJournal& journal, const InstallPlan& plan)
{
    ShowStatus(progress, kCreatingShortcuts);
    if (gInstall.wantStartMenuShortcut)
        AddStartMenuShortcut(progress, journal, gInstall.programName, plan.exePath);
    Str earlier = EarlierStartMenuShortcut(progress);
    if (!earlier.IsNull())
        journal.RemoveFile(earlier);
    if (gInstall.wantDesktopShortcut)
        AddDesktopShortcut(progress, journal, gInstall.programName, plan.exePath);
    if (!plan.additions.pathEntry.IsEmpty())
        AddToPath(journal, RegistrationHive(), plan.additions.pathEntry);
    if (plan.fileTypes.Count() > 0)
        RegisterFileTypes(journal, RegistrationHive(), plan.progId, plan.typeDescription, plan.exePath,
                          plan.fileTypes);
    journal.SaveKey(plan.entryList, plan.keyPath);
    RegisterUninstall(progress, plan.entryList, plan.keyPath, plan.exePath, plan.publisher, plan.version,
                      plan.uninstallCommand, DetailsOf(plan));
    // The entry of the other build is this folder's, or its installation is gone (one that stands
    // elsewhere was refused): the program is listed once.
    if (plan.otherBuild.Found()) {
        journal.SaveKey(plan.otherBuild.list, plan.keyPath);
        UnregisterUninstall(plan.otherBuild.list, plan.keyPath);
    }
}

// An update makes no shortcuts, but it moves one that an earlier version left straight in the Start
// Menu folder to where Windows lists it. Should that fail, the earlier one stays where it is.
void MoveEarlierStartMenuShortcut(InstallProgress& progress, InstallJournal& journal, const InstallPlan& plan)
{
    Str earlier = EarlierStartMenuShortcut(progress);
    if (earlier.IsNull())
        return;
    try {
        AddShortcut(progress, journal, StartMenuFolder(gInstall.perUser), gInstall.programName, plan.exePath);
    } catch (const Error&) {
        return;
    }
    journal.RemoveFile(earlier);
}

// An uninstall entry of this name that belongs to an installation in another folder is never
// touched: its key, its shortcuts and its files stay that program's, and this one is not installed.
// An entry whose installation is gone is taken over. The same holds for the entry of the program's
// build of the other kind.
void RefuseAnotherInstallation(InstallProgress& progress, const InstallPlan& plan)
{
    Str registered = RegisteredFolder(plan.entryList, plan.keyPath);
    if (registered.IsNull() || IsSameFolder(registered, gInstall.installDir) ||
        IsGone(RegisteredDataFile(plan.entryList, plan.keyPath))) {
        if (!plan.otherBuild.StandsElsewhere(gInstall.installDir))
            return;
        registered = plan.otherBuild.folder;
    }
    Str message = StrFormat(kOtherInstallation.Text(), FormatArg::Text(registered));
    progress.Tell(message.Text(), gInstall.title.Text(), AlertIcon::Error);
    throw Abort();
}

// Whether the entry of the list names this folder's data file.
bool NamesThisFolder(ProgramList list, const InstallPlan& plan)
{
    Str registered = RegisteredFolder(list, plan.keyPath);
    return !registered.IsNull() && IsSameFolder(registered, gInstall.installDir);
}

// The version that the entry of this installation shows: the one of the run's list or of the
// program's other build that it replaces, or in an update the one, of any list, that names this
// folder's data file.
Str InstalledVersion(const InstallPlan& plan)
{
    for (ProgramList list : kProgramLists) {
        bool replaced = plan.otherBuild.Found() && list == plan.otherBuild.list;
        if (!ListExists(list) || (!gInstall.updateMode && list != plan.entryList && !replaced))
            continue;
        if (NamesThisFolder(list, plan))
            return RegisteredVersion(list, plan.keyPath);
    }
    return Str();
}

// An update refreshes the entry that names its data file, in any list; the entry is saved first.
void RefreshEntry(InstallJournal& journal, const InstallPlan& plan)
{
    for (ProgramList list : kProgramLists)
        if (ListExists(list) && NamesThisFolder(list, plan))
            journal.SaveKey(list, plan.keyPath);
    RefreshRegistration(plan.keyPath, plan.dataFile, plan.version, InstalledKiB(plan));
}

// The kind of installation whose killed run may have left the folder's journal: an update's is that
// of the installation it updates, as its data file says.
bool RecoveredKindIsPerUser()
{
    UninstallData earlier;
    Str dataFile = InFolder(gInstall.installDir, Str::Concat(gInstall.programName, Str::FromText(L".uns")));
    return gInstall.updateMode && ReadEarlierData(dataFile, earlier) ? earlier.privateInstall
                                                                     : gInstall.perUser;
}

}  // namespace

uint64_t BytesToInstall()
{
    StrArray sources = WithoutUninstallers(BuildCopyList(ScriptSetting<ScriptKeyId::CopyFiles>()));
    Str uninstaller = Str::FromText(gInstall.perUser ? L"_unsetupu.exe" : L"_unsetup.exe");
    return PlannedBytes(UninstallerEntry(uninstaller, gInstall.perUser), sources);
}

void RunInstall(InstallProgress& shown)
{
    LoggedProgress progress(shown);
    // Whatever stops the run from here on leaves it failed, unless the user cancelled it.
    AppContext::Current().exitCode = kExitFailed;
    ShowStatus(progress, kStarting);
    CheckSettings(progress);
    // The folder as its files and its entry will name it, with or without the separator it was given.
    gInstall.installDir = WithoutTrailingSeparator(gInstall.installDir);
    CheckDestination(progress);
    CheckSharedFolder(progress);
    // What a killed run left is undone before this one looks at the folder. Its journal is where one
    // of this kind of installation keeps it, and this run's goes there too.
    bool journalPerUser = RecoveredKindIsPerUser();
    InstallJournal::Recover(gInstall.installDir, gInstall.programName, journalPerUser);
    InstallPlan plan = PreparePlan();
    if (gInstall.updateMode)
        CheckUpdateFolder(progress, plan.holdsInstallation);
    if (!IsComplete(plan)) {
        ShowStatus(progress, kIncomplete);
        progress.Tell(kInvalidDescription.Text(), gInstall.title.Text(), AlertIcon::Error);
        throw Abort();
    }
    if (!gInstall.updateMode)
        RefuseAnotherInstallation(progress, plan);
    ConfirmDowngrade(progress, InstalledVersion(plan), plan.version);
    CheckFreeSpace(progress, gInstall.installDir, PlannedBytes(plan.uninstallerEntry, plan.sources));
    ShowStatus(progress, kCreatingFolder);
    // A folder made for all users outside Program Files gets the access list of Program Files: the one
    // that it would inherit from a drive's root lets every user change the programs there.
    ProtectedAccess programFiles(FolderGrants::UsersReadExecute);
    bool ownList = !gInstall.perUser && !LiesInProgramFiles(gInstall.installDir);
    if (!CreateDirectoryPath(gInstall.installDir, plan.createdFolders,
                             ownList ? programFiles.Attributes() : nullptr)) {
        // The system's reason, as the error report words it, below the folder.
        const WinError reason(int32_t(GetLastError()), gInstall.installDir.Text());
        ShowStatus(progress, kFolderFailed);
        Str message = StrFormat(kFolderNotCreated.Text(), FormatArg::Text(gInstall.installDir));
        Str why = reason.Code() != 0 ? ErrorMessage(reason) : Str();
        if (!why.IsEmpty()) {
            message.Append(L"\n\n", 2);
            message.Append(why);
        }
        progress.Tell(message.Text(), gInstall.title.Text(), AlertIcon::Warning);
        throw Abort();
    }
    ComposeUninstallText(plan);
    std::unique_ptr<InstallJournal> journal;
    try {
        journal.reset(new InstallJournal(gInstall.installDir, journalPerUser, plan.createdFolders));
    } catch (...) {
        for (int32_t i = plan.createdFolders.Count() - 1; i >= 0; i--)
            RemoveDirectoryW(plan.createdFolders.At(i).Text());
        throw;
    }
    // From the first write on, whatever goes wrong is undone; the rollback ends with Abort.
    Str failure;
    AlertIcon icon = AlertIcon::Error;
    try {
        InstallFiles(progress, *journal, plan);
        if (gInstall.updateMode) {
            MoveEarlierStartMenuShortcut(progress, *journal, plan);
            RefreshEntry(*journal, plan);
        } else {
            CompleteInstallation(progress, *journal, plan);
        }
        // Done before the closing message: a run ended while the message is open stays installed.
        journal->Commit();
    } catch (const Cancelled&) {
        AppContext::Current().exitCode = kExitOther;
        failure = RollBackMessage(true, nullptr);
        icon = AlertIcon::Information;
    } catch (const Abort&) {
        failure = RollBackMessage(false, nullptr);
    } catch (const Error& error) {
        InstallLog::WriteError(error);
        failure = RollBackMessage(false, &error);
    } catch (...) {
        failure = RollBackMessage(false, nullptr);
    }
    if (!failure.IsNull())
        RollBack(progress, *journal, failure, icon);
    if (gInstall.updateMode) {
        ShowStatus(progress, kCopied);
    } else {
        ShowStatus(progress, kDone);
        progress.Tell(kInstalled.Text(), gInstall.title.Text(), AlertIcon::Information);
    }
    AppContext::Current().exitCode = kExitInstalled;
}
