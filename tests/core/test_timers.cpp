// The table of running timers that each host's timer service keeps.
#include "presets/desktop_services.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

TEST(TimerTable, TicksUntilRemovedAndIgnoresIdsItDoesNotHold)
{
    TimerTable table;
    int ticks = 0;
    const int id = table.Add([&] { ++ticks; });
    EXPECT_NE(id, 0);
    EXPECT_TRUE(table.Fire(id));
    EXPECT_TRUE(table.Fire(id));
    EXPECT_EQ(ticks, 2);
    EXPECT_TRUE(table.Remove(id));
    EXPECT_FALSE(table.Remove(id));
    EXPECT_FALSE(table.Fire(id));
    EXPECT_FALSE(table.Remove(0));
    EXPECT_EQ(ticks, 2);
}

TEST(TimerTable, ATickMayStopItselfOrAnotherTimerAndCannotComeBackInsideItself)
{
    TimerTable table;
    int self = 0, other = 0, otherTicks = 0, nested = 0;
    other = table.Add([&] { ++otherTicks; });
    self = table.Add([&] {
        if (table.Fire(self)) ++nested; // a dialog's loop inside the tick
        EXPECT_TRUE(table.Remove(other));
        EXPECT_TRUE(table.Remove(self));
        EXPECT_FALSE(table.Remove(self));
    });
    EXPECT_FALSE(table.Fire(self)); // stopped by its own tick: nothing more to schedule
    EXPECT_EQ(nested, 1); // the nested tick was dropped, not run
    EXPECT_FALSE(table.Fire(self));
    EXPECT_FALSE(table.Fire(other));
    EXPECT_EQ(otherTicks, 0);
    EXPECT_NE(table.Add([] {}), self); // ids are not reused
}

} // namespace
} // namespace mv
