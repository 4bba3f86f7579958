#pragma once
#include "core/Handles.h"
#include "core/Str.h"

// One installation of a program at a time, across the sessions of the machine: a named mutex per
// program name, held while the installer runs. The name lives in a private namespace that only the
// members of its boundary may make or open: the administrators' group for a run with administrator
// rights, the user alone for a run without, so that no other user can take the name first. A copy
// started for the rights takes the lock itself once its parent has let it go (RelaunchElevated).
class InstallationLock {
public:
    InstallationLock() = default;
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;
    ~InstallationLock() { Release(); }

    // False when another installer of the program holds the lock. A lock that the system cannot
    // make or open, access denied included, stops nothing.
    bool Take(const Str& programName, bool administrators);
    void Release() noexcept;

private:
    HandleOwner mutex;
    HANDLE space = nullptr;
    HANDLE boundary = nullptr;
};

// The lock of the running installer, let go by RelaunchElevated before it starts the copy.
extern InstallationLock gInstallationLock;

// The mutex's name inside its namespace: the program's name in capitals (names of the list of
// installed programs ignore case), with backslashes, which a name may not hold, made underscores.
Str InstallationLockName(const Str& programName);
