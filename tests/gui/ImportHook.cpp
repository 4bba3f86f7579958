#include "gui/ImportHook.h"
#include <string.h>

namespace {

template <typename T>
T* At(BYTE* base, DWORD offset)
{
    return reinterpret_cast<T*>(base + offset);
}

void** FindImportSlot(const char* library, const char* function)
{
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    IMAGE_NT_HEADERS* nt = At<IMAGE_NT_HEADERS>(base, reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (IMAGE_IMPORT_DESCRIPTOR* d = At<IMAGE_IMPORT_DESCRIPTOR>(base, imports.VirtualAddress); d->Name;
         d++) {
        if (_stricmp(At<char>(base, d->Name), library) != 0)
            continue;
        IMAGE_THUNK_DATA* names = At<IMAGE_THUNK_DATA>(base, d->OriginalFirstThunk);
        IMAGE_THUNK_DATA* addresses = At<IMAGE_THUNK_DATA>(base, d->FirstThunk);
        for (; names->u1.AddressOfData; names++, addresses++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            IMAGE_IMPORT_BY_NAME* byName = At<IMAGE_IMPORT_BY_NAME>(base, names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&addresses->u1.Function);
        }
    }
    return nullptr;
}

}  // namespace

ImportHook::ImportHook(const char* library, const char* function, void* replacement)
    : slot(FindImportSlot(library, function))
{
    if (slot) {
        original = *slot;
        Write(replacement);
    }
}

ImportHook::~ImportHook()
{
    if (slot)
        Write(original);
}

void ImportHook::Write(void* value)
{
    DWORD protection = 0;
    // The page may be read-only, so it is made writable for the store and then gets its earlier
    // protection back.
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), protection, &protection);
}
