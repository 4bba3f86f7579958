#include "core/Win32.h"
#include "core/Handles.h"
#include <gtest/gtest.h>

// An owner given a new handle through Receive closes the one it held: a second call into the same
// owner leaks nothing. The new handle is made before Receive runs, so it cannot take the old one's
// value and hide the leak.
TEST(Handles, ReceiveClosesWhatWasHeld)
{
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(first, nullptr);
    HandleOwner owner(first);
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(first, &flags));
    *owner.Receive() = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(GetHandleInformation(first, &flags)) << "the first handle is still open";
    EXPECT_TRUE(owner.IsValid());
}
