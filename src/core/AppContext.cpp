#include "core/AppContext.h"
#include <shellapi.h>
#include <new>
#include "core/Error.h"
#include "core/Handles.h"

namespace {

// Allocated with the first context and never freed: a context may be built again after a
// teardown, and the index is all it costs.
DWORD gContextSlot = TLS_OUT_OF_INDEXES;

}  // namespace

StrArray SplitCommandLine(const wchar_t* commandLine)
{
    StrArray arguments;
    arguments.Create();
    int count = 0;
    LocalOwner vector(CommandLineToArgvW(commandLine, &count));
    LPWSTR* items = static_cast<LPWSTR*>(vector.Get());
    if (!items)
        return arguments;
    for (int i = 1; i < count; i++)
        arguments.Append(items[i]);
    return arguments;
}

void AppContext::Build(AppContext& context, HINSTANCE instance)
{
    context.arguments.Create();
    try {
        if (gContextSlot == TLS_OUT_OF_INDEXES) {
            DWORD slot = TlsAlloc();
            if (slot == TLS_OUT_OF_INDEXES)
                ThrowLastError();
            gContextSlot = slot;
        }
        if (!TlsSetValue(gContextSlot, &context))
            ThrowLastError();
        context.instance = instance;
        context.arguments = SplitCommandLine(GetCommandLineW());
    } catch (...) {
        // The caller frees the context after a failure, so the slot must not go on pointing to it.
        if (gContextSlot != TLS_OUT_OF_INDEXES)
            TlsSetValue(gContextSlot, nullptr);
        throw;
    }
}

void AppContext::Teardown(AppContext& context)
{
    if (gContextSlot != TLS_OUT_OF_INDEXES)
        TlsSetValue(gContextSlot, nullptr);
    context.arguments.Release();
}

AppContext& AppContext::Current()
{
    if (gContextSlot == TLS_OUT_OF_INDEXES)
        throw InternalError();
    // The slot is null on a thread that built no context. A successful TlsGetValue also resets the
    // thread's last error, so read GetLastError before calling Current.
    auto* context = static_cast<AppContext*>(TlsGetValue(gContextSlot));
    if (!context)
        throw InternalError();
    return *context;
}

StrArray AppContext::Arguments()
{
    return Current().arguments;
}

HINSTANCE AppContext::Instance()
{
    return Current().instance;
}

// The parentheses after AppContext zero its plain fields, so the exit code starts at 0.
AppContextOwner::AppContextOwner(HINSTANCE instance) : context(new (std::nothrow) AppContext())
{
    if (!context)
        throw MemoryError();
    try {
        AppContext::Build(*context, instance);
    } catch (...) {
        // A constructor that throws never gets its destructor run, so the context is freed here.
        delete context;
        throw;
    }
}

AppContextOwner::~AppContextOwner()
{
    AppContext::Teardown(*context);
    delete context;
}

Str ModuleFileName()
{
    constexpr DWORD kRoom = 2999;
    HMODULE module = AppContext::Instance();
    wchar_t buffer[kRoom];
    // A path that does not fit returns the buffer size, 2999, so the longest path accepted has
    // 2998 characters.
    DWORD length = GetModuleFileNameW(module, buffer, kRoom);
    if (length == 0)
        ThrowLastError();
    // A cut-off path would name some other file.
    if (length >= kRoom)
        ThrowWinError(ERROR_INSUFFICIENT_BUFFER);
    return Str::FromText(buffer, int32_t(length));
}
