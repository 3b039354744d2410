/*
 * Runs charges and releases against a limit of 100 bytes, checking after each step that what is
 * held and what is left add up to the limit, and that the game shares one allowance.
 */
#include <gtest/gtest.h>

#include "core/ModuleAllowance.h"

TEST(ModuleAllowance, ChargesThatDoNotFitAreRefusedWholeAndGivingBackMakesRoom) {
    ModuleAllowance allowance;
    allowance.limit = 100;
    struct Step {
        bool charge;
        u64 bytes;
        bool fits;
        u64 held;
    };
    // A refused charge leaves the held amount alone: 60 + 41 is over 100, while 60 + 40 fits
    // exactly. Releasing 500 of 100 stops at 0 instead of wrapping around.
    const Step steps[] = {
        {true, 60, true, 60},  {true, 41, false, 60}, {true, 40, true, 100}, {true, 1, false, 100},
        {false, 30, true, 70}, {true, 30, true, 100}, {false, 500, true, 0}, {true, 100, true, 100},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        if (s.charge)
            EXPECT_EQ(allowance.charge(s.bytes), s.fits) << "step " << i;
        else
            allowance.release(s.bytes);
        EXPECT_EQ(allowance.held(), s.held) << "step " << i;
        EXPECT_EQ(allowance.left(), 100 - s.held) << "step " << i;
    }
    EXPECT_EQ(allowance.refused, 2u);
    EXPECT_EQ(allowance.peak, 100u);
}

TEST(ModuleAllowance, TheGameHasOneAllowance) {
    EXPECT_EQ(&ModuleAllowance::instance(), &ModuleAllowance::instance());
    EXPECT_EQ(ModuleAllowance::instance().limit, ModuleAllowance::DEFAULT_LIMIT);
    EXPECT_EQ(ModuleAllowance::instance().held(), 0u);
}
