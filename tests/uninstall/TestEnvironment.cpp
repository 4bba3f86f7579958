#include "core/Win32.h"
#include <objbase.h>
#include <gtest/gtest.h>
#include "core/AppContext.h"

namespace {

// The process as the uninstaller sets it up: a context for the toolkit, COM for the shell links.
class UninstallEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        CoInitialize(nullptr);
        AppContext::Build(context, GetModuleHandleW(nullptr));
    }
    void TearDown() override
    {
        AppContext::Teardown(context);
        CoUninitialize();
    }

private:
    AppContext context = {};
};

const testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new UninstallEnvironment);

}  // namespace
