#pragma once
#include "core/Win32.h"
#include <objbase.h>
#include <shtypes.h>

// Small owners of system handles: each releases its handle in its destructor, so that error paths
// and rollbacks stay short and right.

// A registry key.
class KeyOwner {
public:
    explicit KeyOwner(HKEY key = nullptr) noexcept : key(key) {}
    KeyOwner(const KeyOwner&) = delete;
    KeyOwner& operator=(const KeyOwner&) = delete;
    ~KeyOwner()
    {
        if (key)
            RegCloseKey(key);
    }
    // A slot for a call that returns a new key: the key held so far is closed first, not lost.
    HKEY* Receive() noexcept
    {
        if (key)
            RegCloseKey(key);
        key = nullptr;
        return &key;
    }
    HKEY Get() const noexcept { return key; }

private:
    HKEY key;
};

// A kernel handle; null and INVALID_HANDLE_VALUE both stand for none.
class HandleOwner {
public:
    explicit HandleOwner(HANDLE handle = nullptr) noexcept : handle(handle) {}
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    ~HandleOwner()
    {
        if (IsValid())
            CloseHandle(handle);
    }
    bool IsValid() const noexcept { return handle && handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const noexcept { return handle; }
    // A slot for a call that returns a new handle: the one held so far is closed first, not lost.
    HANDLE* Receive() noexcept
    {
        Close();
        return &handle;
    }
    // Hands the handle to another owner; this one then holds none.
    HANDLE Release() noexcept
    {
        HANDLE released = handle;
        handle = nullptr;
        return released;
    }
    void Close() noexcept
    {
        if (IsValid())
            CloseHandle(handle);
        handle = nullptr;
    }

private:
    HANDLE handle;
};

// Memory that the system allocated for its caller, to be freed with LocalFree.
class LocalOwner {
public:
    LocalOwner() noexcept = default;
    explicit LocalOwner(void* memory) noexcept : memory(memory) {}
    LocalOwner(const LocalOwner&) = delete;
    LocalOwner& operator=(const LocalOwner&) = delete;
    ~LocalOwner() { LocalFree(memory); }
    // A slot for a call that allocates: what was held so far is freed first, not lost.
    void** Receive() noexcept
    {
        LocalFree(memory);
        memory = nullptr;
        return &memory;
    }
    void* Get() const noexcept { return memory; }

private:
    void* memory = nullptr;
};

// A search of FindFirstFileW.
class FindOwner {
public:
    explicit FindOwner(HANDLE find) noexcept : find(find) {}
    FindOwner(const FindOwner&) = delete;
    FindOwner& operator=(const FindOwner&) = delete;
    ~FindOwner()
    {
        if (IsValid())
            FindClose(find);
    }
    bool IsValid() const noexcept { return find != INVALID_HANDLE_VALUE; }
    HANDLE Get() const noexcept { return find; }

private:
    HANDLE find;
};

// A COM interface pointer.
template <typename T>
class ComPtr {
public:
    ComPtr() noexcept : pointer(nullptr) {}
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr()
    {
        if (pointer)
            pointer->Release();
    }
    T* operator->() const noexcept { return pointer; }
    T* Get() const noexcept { return pointer; }
    // A slot for a call that returns a new interface: the one held so far is released first.
    void** Receive() noexcept
    {
        if (pointer)
            pointer->Release();
        pointer = nullptr;
        return reinterpret_cast<void**>(&pointer);
    }

private:
    T* pointer;
};

// A text that the shell allocated for the caller.
struct ShellText {
    wchar_t* text = nullptr;
    ShellText() = default;
    ShellText(const ShellText&) = delete;
    ShellText& operator=(const ShellText&) = delete;
    ~ShellText() { CoTaskMemFree(text); }
};

// An item list of the shell.
struct ItemList {
    LPITEMIDLIST items = nullptr;
    ItemList() = default;
    explicit ItemList(LPITEMIDLIST items) noexcept : items(items) {}
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() { CoTaskMemFree(items); }
};
