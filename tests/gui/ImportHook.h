#pragma once
#include "core/Win32.h"

// Points the test executable's import of a system function at a replacement while the object
// lives, so that a test counts the calls the code under test really makes to the system.
class ImportHook {
public:
    ImportHook(const char* library, const char* function, void* replacement);
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    ~ImportHook();

    bool IsInstalled() const { return slot != nullptr; }
    template <typename F>
    F Original() const
    {
        return reinterpret_cast<F>(original);
    }

private:
    void Write(void* value);

    void** slot = nullptr;
    void* original = nullptr;
};
