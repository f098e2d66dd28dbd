// Clamp, PadNumber, Distance, the random generator and the integer rules
// shared by the preset text, the settings file and the command line.
#include "common/int_text.h"
#include "common/mv_error.h"
#include "common/random.h"
#include "common/zed_code.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace mv {
namespace {

// Pins down the edge cases of the shared number helpers and of the seeded random generator. The
// text tests run tables of inputs through PadNumber and ParseInteger, where an empty optional
// stands for refused text, while StrToInt reports the same kind of failure by raising MvError. The
// random test relies on fixed seeds, so its statistical check gives the same result on each run.
TEST(Clamp, LowerBoundIsTestedFirst)
{
    EXPECT_EQ(Clamp(5, 1, 255), 5);
    EXPECT_EQ(Clamp(0, 1, 255), 1);
    EXPECT_EQ(Clamp(300, 1, 255), 255);
    EXPECT_EQ(Clamp(-3, 0, 2048), 0);
    // 7 is below 10, so the answer is 10; testing the upper bound first would have given 2.
    EXPECT_EQ(Clamp(7, 10, 2), 10); // an empty range gives low
}

TEST(PadNumber, PadsInFrontAndNeverShortens)
{
    struct Case {
        int32_t value;
        int width;
        char fill;
        const char* text;
    };
    // The sign counts towards the width and the fill goes in front of it, so -5 at width 3 becomes
    // "0-5". A width of zero or less adds nothing.
    const Case cases[] = {
        { 16, 3, '0', "016" },
        { 0, 3, '0', "000" },
        { 255, 3, '0', "255" },
        { 1000, 3, '0', "1000" },
        { -5, 3, '0', "0-5" },
        { -123, 3, '0', "-123" },
        { 7, 0, '0', "7" },
        { 7, -2, '0', "7" },
        { 42, 5, ' ', "   42" },
    };
    for (const Case& c : cases) EXPECT_EQ(PadNumber(c.value, c.width, c.fill), c.text) << c.value << " width " << c.width;
}

TEST(Distance, ExactOnWholeTriplesAndRoundedToFortyBits)
{
    EXPECT_EQ(Distance(3, 4), 5.0);
    EXPECT_EQ(Distance(12, 9), 15.0);
    EXPECT_EQ(Distance(0, 0), 0.0);
    EXPECT_EQ(Distance(-16, 0), 16.0);
    // sqrt(2) kept to 40 significant bits: a whole number of 2^-39 steps.
    const double d = Distance(1, 1);
    EXPECT_NEAR(d, std::sqrt(2.0), std::ldexp(1.0, -39));
    // Scaling by a power of two is exact, so a fraction left here would mean bits below the
    // fortieth.
    const double steps = std::ldexp(d, 39);
    EXPECT_EQ(steps, std::floor(steps));
    // A double holds 53 bits, so the full root must differ from the shortened one.
    EXPECT_NE(d, std::sqrt(2.0));
}

TEST(ParseInteger, FollowsTheIntegerRules)
{
    struct Case {
        const char* text;
        HexPrefix hex;
        std::optional<int32_t> value;
    };
    // Decimal text must fit the signed range, but hex may fill all 32 bits, so $FFFFFFFF is -1 and
    // a ninth digit is refused. Blanks may precede a number or '$', but not 0x, and none may
    // follow.
    const Case cases[] = {
        { "016", HexPrefix::DollarOnly, 16 },
        { " 16", HexPrefix::DollarOnly, 16 },
        { "+12", HexPrefix::DollarOnly, 12 },
        { "-12", HexPrefix::DollarOnly, -12 },
        { "$FF", HexPrefix::DollarOnly, 255 },
        { "  $ff", HexPrefix::DollarOnly, 255 },
        { "1 6", HexPrefix::DollarOnly, {} },
        { "16 ", HexPrefix::DollarOnly, {} },
        { "-$1", HexPrefix::DollarOnly, {} },
        { "", HexPrefix::DollarOnly, {} },
        { "   ", HexPrefix::DollarOnly, {} },
        { "+", HexPrefix::DollarOnly, {} },
        { "$", HexPrefix::DollarOnly, {} },
        { "0x1F", HexPrefix::DollarOnly, {} },
        { "0x1F", HexPrefix::DollarOrZeroX, 31 },
        { "0X1f", HexPrefix::DollarOrZeroX, 31 },
        { " 0x1F", HexPrefix::DollarOrZeroX, {} },
        { "2147483647", HexPrefix::DollarOnly, 2147483647 },
        { "-2147483648", HexPrefix::DollarOnly, INT32_MIN },
        { "2147483648", HexPrefix::DollarOnly, {} },
        { "99999999999999999999", HexPrefix::DollarOnly, {} },
        { "$FFFFFFFF", HexPrefix::DollarOnly, -1 },
        { "$100000000", HexPrefix::DollarOnly, {} },
        { "12a", HexPrefix::DollarOnly, {} },
    };
    for (const Case& c : cases) EXPECT_EQ(ParseInteger(c.text, c.hex), c.value) << "'" << c.text << "'";
}

TEST(StrToInt, RaisesTheConversionMessage)
{
    EXPECT_EQ(StrToInt("1234"), 1234);
    try {
        StrToInt("12x");
        // FAIL leaves the test at once, so a missing error also skips the check on empty text.
        FAIL() << "no error raised";
    } catch (const MvError& error) {
        EXPECT_STREQ(error.what(), "'12x' is not a valid integer value");
    }
    EXPECT_THROW(StrToInt(""), MvError);
}

TEST(Random, SameSeedSameSequenceAndUniformRange)
{
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int32_t va = a.R(1000);
        EXPECT_EQ(va, b.R(1000));
        // The operator |= does not short-circuit, so c draws on each pass and stays in step with a
        // and b.
        differs |= va != c.R(1000);
    }
    EXPECT_TRUE(differs);

    // 90000 draws of R(9): every value about 10000 times.
    std::array<int, 9> counts {};
    for (int i = 0; i < 90000; ++i) {
        const int32_t v = a.R(9);
        // Stops the test before a value out of range could index outside counts.
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 9);
        ++counts[v];
    }
    // The standard deviation of one count is about 94, so 500 allows more than five of them.
    for (int count : counts) EXPECT_NEAR(count, 10000, 500);
    EXPECT_EQ(a.R(1), 0);
    // An empty range gives 0, as a range of one does.
    EXPECT_EQ(a.R(0), 0);
}

} // namespace
} // namespace mv
