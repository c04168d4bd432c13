// The Caps Lock and Num Lock lookup: a function not found at the first use (the X library not
// loaded yet) is looked for again at the next, and one found is kept.
#include "view/keystate.h"

#include <gtest/gtest.h>

namespace {

int Answer() { return 42; }

TEST(KeyState, ALookupThatFoundNothingIsMadeAgainAndAFoundFunctionIsKept)
{
    int lookups = 0;
    bool loaded = false;
    TCLateSymbol<int (*)()> symbol([&]() -> void* {
        ++lookups;
        return loaded ? reinterpret_cast<void*>(&Answer) : nullptr;
    });
    EXPECT_EQ(symbol.Get(), nullptr);
    EXPECT_EQ(symbol.Get(), nullptr);
    EXPECT_EQ(lookups, 2);
    loaded = true;
    ASSERT_NE(symbol.Get(), nullptr);
    EXPECT_EQ(symbol.Get()(), 42);
    EXPECT_EQ(lookups, 3);
    // Offscreen there is no X display: both locks read as off.
    EXPECT_FALSE(KeyLockOn(KeyLock::Caps));
    EXPECT_FALSE(KeyLockOn(KeyLock::Num));
}

} // namespace
