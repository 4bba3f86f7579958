#pragma once
#include "core/Str.h"

class InstallProgress;

// The checks that come before an installation writes anything. The engine makes them for every
// kind of run (the window, a silent run, an update, the elevated copy); the window makes the first
// one before it shows itself too. A check that fails tells the user through progress, sets the exit
// code and raises Abort.

// The script names the program and its program file, and the program's names are each one plain
// file name: they become the names of the data file, the shortcuts and the uninstall key and the
// last part of the default folder. Exit code kExitStartFailed: the installer itself is broken.
void CheckSettings(InstallProgress& progress);
// The installation folder keeps the rule of installation folders (CheckInstallationFolder), so that
// the uninstaller can remove what is installed and nothing of the system's or the user's is written
// over. Exit code kExitRefusedFolder.
void CheckDestination(InstallProgress& progress);
// Unless the installation is the current user's or an update, shared folders are allowed, or the
// folder lies in Program Files, asks before an installation for all users goes into an existing
// folder that others than administrators may change (OthersMayChange): they could replace the
// programs that administrators run. Cancel, the default and a silent run's answer, ends the run
// with kExitRefusedFolder.
void CheckSharedFolder(InstallProgress& progress);
// The folder of an update holds the data file of this program (holdsInstallation, as the plan read
// it). Exit code kExitNothingToUpdate.
void CheckUpdateFolder(InstallProgress& progress, bool holdsInstallation);
// Unless downgrades are allowed, asks before this installer's version replaces the newer one
// installed. No, the default and a silent run's answer, ends the run with kExitNewerInstalled.
// Nothing is asked when either version is missing or not made of numbers.
void ConfirmDowngrade(InstallProgress& progress, const Str& installed, const Str& version);

// Unless the space free on the folder's disk is unknown or enough for needed bytes, asks whether to
// go on regardless. Cancel, the default and a silent run's answer, ends the run with kExitNoSpace.
void CheckFreeSpace(InstallProgress& progress, const Str& folder, uint64_t needed);
// The bytes free to this user on the disk of folder, or of the nearest folder above it that exists;
// false when the system cannot tell.
bool FreeBytesFor(const Str& folder, uint64_t& bytes);
// A size as the installer shows it: "820 KB", "12.3 MB", "1.5 GB", with the decimal sign of the
// interface language.
Str ByteCountText(uint64_t bytes);

// Dotted versions compared part by part as numbers, a missing part counting as 0: 1.10 comes after
// 1.9, and 2 equals 2.0.0; what follows the digits of a part is not compared. False when either is
// no such version (empty, or a part that does not begin with a digit); otherwise order is below,
// at or above 0 as a is older than, the same as or newer than b.
bool CompareVersions(const Str& a, const Str& b, int& order);
