/*
 * Drives CProgressState only through HandleMessage, as a window would, and checks the position it
 * keeps and the value and range it reports for drawing. The cases cover stepping to and past the
 * top, clamping to a range with a nonzero low limit, an inverted range, and a range too wide to
 * draw unscaled.
 */
#include "ui/progress_state.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/platform_services.h"

namespace {

TEST(ProgressState, ConversionOfTwelveEntriesStopsOneShortOfTheTop) {
    CProgressState bar;
    bar.HandleMessage(kProgressSetRange, 0, 27);
    bar.HandleMessage(kProgressSetPos, 0, 0);
    bar.HandleMessage(kProgressSetStep, 1, 0);
    // From 0 with step 1, 26 steps reach 26, one short of the high limit 27; the next step reaches
    // 27 exactly, and only a further step wraps back to 0.
    for (int i = 0; i < 26; ++i) bar.HandleMessage(kProgressStepIt, 0, 0);
    EXPECT_EQ(bar.Position(), 26);
    EXPECT_EQ(bar.DisplayRange(), 27);
    EXPECT_EQ(bar.DisplayValue(), 26);
    bar.HandleMessage(kProgressStepIt, 0, 0);
    EXPECT_EQ(bar.Position(), 27);
    bar.HandleMessage(kProgressStepIt, 0, 0);
    EXPECT_EQ(bar.Position(), 0) << "a step past the top starts over";
}

TEST(ProgressState, RangeWithALowerLimitAndPositionsOutsideIt) {
    CProgressState bar;
    bar.HandleMessage(kProgressSetRange, 10, 20);
    // A position below the low limit 10 is clamped to it, which draws as 0.
    bar.HandleMessage(kProgressSetPos, 5, 0);
    EXPECT_EQ(bar.Position(), 10);
    EXPECT_EQ(bar.DisplayValue(), 0);
    bar.HandleMessage(kProgressSetPos, 99, 0);
    EXPECT_EQ(bar.DisplayValue(), bar.DisplayRange());
    bar.HandleMessage(kProgressSetRange, 5, 1);  // inverted: an empty range at 5
    EXPECT_EQ(bar.High(), 5);
    EXPECT_EQ(bar.DisplayRange(), 1);
}

TEST(ProgressState, HugeRangeIsScaledIntoTheDisplay) {
    CProgressState bar;
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    bar.HandleMessage(kProgressSetRange, 0, top);
    bar.HandleMessage(kProgressSetPos, top / 2, 0);
    EXPECT_LE(bar.DisplayRange(), CProgressState::kMaxDisplayRange);
    EXPECT_NEAR(static_cast<double>(bar.DisplayValue()) / bar.DisplayRange(), 0.5, 0.001);
    bar.HandleMessage(kProgressSetRange, std::numeric_limits<std::int32_t>::min(), top);
    EXPECT_LE(bar.DisplayRange(), CProgressState::kMaxDisplayRange);
}

}  // namespace
