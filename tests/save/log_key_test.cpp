#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "save/merge.hpp"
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

// The log's reader walks its sections and takes a key as a day only where logKey forms that
// day's key, so it reads exactly what a lookup of each day's key reads.
TEST(LogOrdinal, IsLogKeysInverseAndNothingElse) {
    for (std::size_t i = 0; i < 2000; ++i)
        EXPECT_EQ(vantor::save::logOrdinal(vantor::save::logKey(static_cast<double>(i)), 2000), i);
    EXPECT_EQ(vantor::save::logOrdinal("2000", 2000), std::nullopt);  // past the log
    for (const char* key :
         {"", "07", "00", "+7", "-1", "7.0", "7e0", "0x7", "7 ", "99999999999999999999"})
        EXPECT_EQ(vantor::save::logOrdinal(key, 1000), std::nullopt) << key;
}

TEST(ReadLog, ReadsWhatEachDaysKeysHold) {
    const std::string text =
        ("[save1]\nDay=5\n[Date]\n0=\"1/3/2026\"\n07=\"7/3/2026\"\n2=12\n3=bare text\n"
         "1=\"first\"\n1=\"last\"\n9=\"past Day\"\n[Dailytotal]\n0=30\n1=abc\n+2=5\n"
         "3=\"44\"\n4=2.5e1\n5=99\n");
    // A parse reads a section's keys at the first look into it: the walk looks first.
    const std::vector<vantor::save::LoggedDay> walked =
        vantor::save::readLog(vantor::IniDocument::parse(text));
    const vantor::IniDocument doc = vantor::IniDocument::parse(text);
    std::vector<vantor::save::LoggedDay> looked;
    for (int i = 0; i < 5; ++i) {
        const std::string key = vantor::save::logKey(i);
        const std::string* date = doc.findString("Date", key);
        const double* count = doc.findReal("Dailytotal", key);
        looked.push_back({date ? *date : "None", count ? *count : 0});
    }
    EXPECT_EQ(walked, looked);
    EXPECT_EQ(looked[1].date, "last");
    EXPECT_EQ(looked[4].pushUps, 25);
}

}  // namespace
