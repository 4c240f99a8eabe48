/*
 * Pins the text that logKey gives for a day's ordinal: a whole decimal number, rounded down,
 * without exponent. The table runs one check per row, from zeros and fractions to NaN and the
 * infinities. The separate test takes values near the limit of double, too long to write out, and
 * checks length, leading digits and character set.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "save/save_file.hpp"
#include "test_support.hpp"

namespace {

struct LogKeyCase {
    double ordinal;
    const char* key;
};

class LogKey : public testing::TestWithParam<LogKeyCase> {};

TEST_P(LogKey, IsAWholeDecimal) {
    EXPECT_EQ(vantor::save::logKey(GetParam().ordinal), GetParam().key);
}

// Columns: ordinal, log key.
INSTANTIATE_TEST_SUITE_P(
    Table, LogKey,
    testing::Values(LogKeyCase{0, "0"}, LogKeyCase{-0.0, "0"}, LogKeyCase{1, "1"},
                    LogKeyCase{12, "12"}, LogKeyCase{-1, "-1"}, LogKeyCase{-35, "-35"},
                    LogKeyCase{9999, "9999"}, LogKeyCase{1e6, "1000000"},
                    LogKeyCase{9007199254740992.0, "9007199254740992"},
                    LogKeyCase{1e20, "100000000000000000000"},
                    // A fraction goes down, so below zero never meets a logged key.
                    LogKeyCase{2.5, "2"}, LogKeyCase{-0.5, "-1"}, LogKeyCase{DBL_TRUE_MIN, "0"},
                    LogKeyCase{std::numeric_limits<double>::quiet_NaN(), "nan"},
                    LogKeyCase{std::numeric_limits<double>::infinity(), "inf"},
                    LogKeyCase{-std::numeric_limits<double>::infinity(), "-inf"}),
    [](const auto& info) {
        const auto& p = info.param;
        // GoogleTest rejects duplicate case names, so the rows 0 and -0.0 need different text here
        // although they compare equal.
        return vantor::test::caseName("ordinal", p.ordinal);
    });

TEST(LogKeyExtremes, HugeValuesPrintEveryDigitWithoutExponent) {
    const std::string max = vantor::save::logKey(DBL_MAX);
    // DBL_MAX is about 1.797e308, so it has 308 + 1 digits.
    EXPECT_EQ(max.size(), 309u);
    EXPECT_EQ(max.substr(0, 6), "179769");
    EXPECT_EQ(max.find_first_not_of("0123456789"), std::string::npos);

    const std::string lowest = vantor::save::logKey(-DBL_MAX);
    EXPECT_EQ(lowest, "-" + max);
    const std::string big = vantor::save::logKey(1e300);
    EXPECT_EQ(big.size(), 301u);
    // 1e300 has no exact double; the digits further on are not all zero, so only the first 16 are
    // compared.
    EXPECT_EQ(big.substr(0, 16), "1000000000000000");
    EXPECT_EQ(big.find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
