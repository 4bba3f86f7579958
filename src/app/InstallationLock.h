#pragma once
#include "core/Handles.h"
#include "core/Str.h"

// One installation of a program at a time, across the sessions of the machine: a named mutex per
// program name, held while the installer runs. An elevated copy runs under its parent's lock.
class InstallationLock {
public:
    InstallationLock() = default;
    InstallationLock(const InstallationLock&) = delete;
    InstallationLock& operator=(const InstallationLock&) = delete;

    // False when another installer of the program holds the lock. A lock that the system cannot
    // make at all stops nothing.
    bool Take(const Str& programName);

private:
    HandleOwner mutex;
};

// The mutex's name: the program's name in capitals (names of the list of installed programs ignore
// case), with backslashes, which a name may not hold, made underscores.
Str InstallationLockName(const Str& programName);
