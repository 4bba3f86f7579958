#include "core/AppContext.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "core/Error.h"
#include "core/TestTexts.h"

namespace {

// The code that a call raises, 0 when it raises nothing.
template <typename Call>
int32_t CodeOf(Call call)
{
    // Only Error is caught. Anything else passes through, and inside the thread below it would end
    // the whole test program.
    try {
        call();
    } catch (const Error& error) {
        return error.Code();
    }
    return 0;
}

}  // namespace

TEST(SplitCommandLine, DropsTheProgramAndKeepsTheArgumentsInOrder)
{
    struct Case {
        const wchar_t* line;
        std::vector<std::wstring> arguments;
    };
    const Case cases[] = {
        {L"prog.exe", {}},
        {L"", {}},
        {L"prog.exe --UPDATE \"C:\\Apps\\X\\\\\"", {L"--UPDATE", L"C:\\Apps\\X\\"}},
        {L"\"C:\\Program Files\\setup.exe\" ::update \"D:\\My Apps\\X\" extra",
         {L"::update", L"D:\\My Apps\\X", L"extra"}},
    };
    for (const Case& c : cases) {
        StrArray arguments = SplitCommandLine(c.line);
        EXPECT_EQ(1, arguments.RefCount()) << "an empty list is still a list of its own";
        EXPECT_EQ(c.arguments, TextsOf(arguments)) << "line " << c.line;
    }
}

// Contexts are per thread: a thread of its own starts without one and leaves the others' alone.
TEST(AppContext, IsCurrentOnlyBetweenBuildAndTeardown)
{
    struct Seen {
        int32_t beforeBuild = 0;
        bool currentIsBuilt = false;
        HINSTANCE instance = nullptr;
        std::vector<std::wstring> arguments;
        int32_t afterTeardown = 0;
        int32_t argumentsAfterTeardown = 0;
        int32_t instanceAfterTeardown = 0;
        int32_t listAfterTeardown = -1;
        std::wstring moduleName;
        int32_t moduleNameAfterTeardown = 0;
    } seen;
    HINSTANCE module = GetModuleHandleW(nullptr);

    std::thread([&] {
        seen.beforeBuild = CodeOf([] { AppContext::Current(); });
        AppContext context{};
        AppContext::Build(context, module);
        seen.currentIsBuilt = &AppContext::Current() == &context;
        seen.instance = AppContext::Instance();
        seen.arguments = TextsOf(AppContext::Arguments());
        seen.moduleName = ModuleFileName().Text();
        AppContext::Teardown(context);
        seen.afterTeardown = CodeOf([] { AppContext::Current(); });
        seen.argumentsAfterTeardown = CodeOf([] { AppContext::Arguments(); });
        seen.instanceAfterTeardown = CodeOf([] { AppContext::Instance(); });
        seen.listAfterTeardown = context.arguments.Count();
        seen.moduleNameAfterTeardown = CodeOf([] { ModuleFileName(); });
    }).join();
    wchar_t running[MAX_PATH];
    GetModuleFileNameW(nullptr, running, MAX_PATH);

    EXPECT_EQ(-3, seen.beforeBuild);
    EXPECT_TRUE(seen.currentIsBuilt);
    EXPECT_EQ(module, seen.instance);
    EXPECT_EQ(TextsOf(SplitCommandLine(GetCommandLineW())), seen.arguments);
    EXPECT_EQ(-3, seen.afterTeardown);
    EXPECT_EQ(-3, seen.argumentsAfterTeardown);
    EXPECT_EQ(-3, seen.instanceAfterTeardown);
    EXPECT_EQ(0, seen.listAfterTeardown);
    EXPECT_EQ(std::wstring(running), seen.moduleName);
    EXPECT_EQ(-3, seen.moduleNameAfterTeardown);
}
