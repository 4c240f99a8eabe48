/*
 * Checks the rules of the training program: which progress codes exist, what workout, rest and
 * display each one gives, where the fitness test places a user and how feedback moves the code. A
 * listing of all codes, kept apart from the program's own table, drives the table tests in both
 * directions: each listed code must be found and other whole numbers must not. It also feeds the
 * sweep at the end, which tests adaptation by its rules instead of by expected rows. Values that
 * are no code have their own suite, because every function must treat them alike.
 */
#include "program/workout.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vantor::program {
namespace {

// ---------------------------------------------------------------------------------------------
// Workout table

struct TableRow {
    // The hundreds are the level (1 to 8), the tens the day (1 to 3) and the units the difficulty
    // (1 to 3), which makes 8 x 3 x 3 = 72 codes. 233 is level 2, day 3, difficulty 3.
    int code;  // progress code
    int set1;  // regular push-ups
    int set2;  // feet-on-bench push-ups
    int set3;  // inner-chest push-ups
};

// The prescribed listing, written out independently of the program's own table.
const std::vector<TableRow> kListing = {
    {111, 2, 2, 1},    {112, 6, 6, 3},    {113, 9, 9, 5},    {121, 4, 3, 2},    {122, 8, 8, 4},
    {123, 11, 11, 6},  {131, 5, 4, 2},    {132, 9, 8, 5},    {133, 14, 12, 7},  {211, 4, 5, 2},
    {212, 8, 7, 4},    {213, 11, 11, 6},  {221, 6, 5, 3},    {222, 10, 8, 6},   {223, 12, 12, 6},
    {231, 5, 6, 3},    {232, 9, 9, 6},    {233, 14, 14, 7},  {311, 9, 8, 5},    {312, 14, 10, 7},
    {313, 16, 14, 8},  {321, 13, 10, 7},  {322, 15, 15, 8},  {323, 18, 15, 9},  {331, 15, 11, 7},
    {332, 20, 14, 10}, {333, 21, 15, 11}, {411, 14, 11, 7},  {412, 14, 12, 7},  {413, 20, 16, 10},
    {421, 14, 12, 7},  {422, 20, 12, 10}, {423, 22, 18, 11}, {431, 18, 11, 9},  {432, 20, 17, 10},
    {433, 25, 19, 13}, {511, 21, 18, 11}, {512, 22, 21, 11}, {513, 26, 22, 13}, {521, 18, 11, 9},
    {522, 19, 12, 9},  {523, 20, 14, 10}, {531, 19, 12, 10}, {532, 20, 13, 10}, {533, 21, 15, 10},
    {611, 25, 21, 12}, {612, 29, 25, 15}, {613, 34, 26, 17}, {621, 13, 12, 13}, {622, 15, 14, 15},
    {623, 16, 14, 16}, {631, 10, 10, 10}, {632, 14, 12, 14}, {633, 14, 12, 14}, {711, 30, 21, 20},
    {712, 34, 25, 23}, {713, 41, 26, 33}, {721, 35, 24, 29}, {722, 33, 34, 34}, {723, 40, 38, 39},
    {731, 39, 32, 32}, {732, 34, 32, 40}, {733, 44, 42, 38}, {811, 36, 28, 25}, {812, 46, 36, 32},
    {813, 52, 41, 38}, {821, 38, 36, 39}, {822, 41, 48, 48}, {823, 46, 41, 41}, {831, 40, 40, 40},
    {832, 50, 50, 50}, {833, 55, 55, 55},
};

class WorkoutTableTest : public ::testing::TestWithParam<TableRow> {};

TEST_P(WorkoutTableTest, RowMatchesListing) {
    const TableRow& row = GetParam();
    // The functions take codes as doubles. Whole numbers this small are exact, so the comparisons
    // below need no tolerance.
    const double code = row.code;
    ASSERT_TRUE(isValidCode(code));
    const auto workout = workoutFor(code);
    // The checks that follow dereference the result, so the test must stop here when there is
    // none.
    ASSERT_TRUE(workout.has_value());
    EXPECT_EQ(workout->set1, row.set1);
    EXPECT_EQ(workout->set2, row.set2);
    EXPECT_EQ(workout->set3, row.set3);
    EXPECT_EQ(workout->level, row.code / 100);

    const auto digits = digitsOf(code);
    ASSERT_TRUE(digits.has_value());
    EXPECT_EQ(digits->level, row.code / 100);
    // For 523, 523 / 10 is 52 and 52 % 10 gives day 2.
    EXPECT_EQ(digits->day, row.code / 10 % 10);
    EXPECT_EQ(digits->difficulty, row.code % 10);
    // Taking a code apart and putting it together again must lose nothing; adaptation relies on
    // the digits in the same way.
    EXPECT_EQ(codeOf(*digits), code);
}

// The rest length and the progress display follow the day digit alone.
TEST_P(WorkoutTableTest, DayColumnsFollowDayDigit) {
    const TableRow& row = GetParam();
    const int day = row.code / 10 % 10;
    // Indexed by day - 1, so 523 with day 2 expects 90 seconds and 33 %. Level and difficulty play
    // no part.
    const int expectedRest[] = {60, 90, 120};
    const std::string expectedPercent[] = {"0 %", "33 %", "66 %"};
    EXPECT_EQ(restSeconds(row.code), expectedRest[day - 1]);
    // The fallback of 60 equals the rest of day 1, so on those codes this line cannot tell a
    // lookup from a fallback; the check above it can.
    EXPECT_EQ(restSecondsOrFallback(row.code), expectedRest[day - 1]);
    const auto display = progressDisplay(row.code);
    ASSERT_TRUE(display.has_value());
    EXPECT_EQ(display->bar, day);
    EXPECT_EQ(display->percent, expectedPercent[day - 1]);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, WorkoutTableTest, ::testing::ValuesIn(kListing),
                         [](const auto& info) {
                             return vantor::test::caseName("code", info.param.code);
                         });

// Only the listed codes are valid: every other whole number from -1000 to 2000 matches nothing,
// including ones whose digits look plausible (114, 141, 911, 1111).
TEST(WorkoutTable, NoWholeNumberOutsideListingIsValid) {
    int valid = 0;
    for (int n = -1000; n <= 2000; ++n) {
        bool listed = false;
        // Looks the number up in the listing, not in the program, so that the expectation stays
        // independent of the code under test.
        for (const TableRow& row : kListing) listed = listed || row.code == n;
        EXPECT_EQ(isValidCode(n), listed) << n;
        EXPECT_EQ(workoutFor(n).has_value(), listed) << n;
        if (listed) ++valid;
    }
    // Counts distinct numbers, so a row that is missing or entered twice in the listing shows up
    // here, even if the program's table had the same gap.
    EXPECT_EQ(valid, 72);
}

// ---------------------------------------------------------------------------------------------
// Values outside the 72 codes

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class InvalidCodeTest : public ::testing::TestWithParam<double> {};

// All the lookups have to agree that the value is no code. Only restSecondsOrFallback still gives
// a number, the 60 seconds of a first day.
TEST_P(InvalidCodeTest, MatchesNothingAnywhere) {
    const double code = GetParam();
    EXPECT_FALSE(isValidCode(code));
    EXPECT_FALSE(digitsOf(code).has_value());
    EXPECT_FALSE(workoutFor(code).has_value());
    EXPECT_FALSE(restSeconds(code).has_value());
    EXPECT_EQ(restSecondsOrFallback(code), 60);
    EXPECT_FALSE(progressDisplay(code).has_value());
}

// An invalid code is kept as it is (NaN stays NaN) with the done-for-today screen.
TEST_P(InvalidCodeTest, AdaptKeepsCodeAndEndsDay) {
    const double code = GetParam();
    // Tries all three answers, as even TooEasy must not report a completed level or program for a
    // value such as 834.
    for (Answer answer : {Answer::TooHard, Answer::JustRight, Answer::TooEasy}) {
        const Adaptation result = adapt(code, answer);
        // NaN is unequal to itself, so an equality check would fail on a code that was kept
        // correctly.
        if (std::isnan(code)) {
            EXPECT_TRUE(std::isnan(result.code));
        } else {
            EXPECT_EQ(result.code, code);
        }
        EXPECT_EQ(result.outcome, Outcome::DoneForToday);
    }
}

// 110.9999999, 111.0000001 and 111.5 would pass if codes were rounded or cut to whole numbers, and
// 833.0000000001 if they were compared with a tolerance. 110, 114, 141, 834 and 911 each have a
// digit outside its range.
INSTANTIATE_TEST_SUITE_P(OutsideTable, InvalidCodeTest,
                         ::testing::Values(114.0, 141.0, 911.0, 0.0, -0.0, 110.0, 834.0, 1111.0,
                                           111.5, 110.9999999, 111.0000001, 833.0000000001, -111.0,
                                           -833.0, 1e308, -1e308, kNaN, kInf, -kInf,
                                           std::numeric_limits<double>::denorm_min(),
                                           std::numeric_limits<double>::max(), 111e3, 11.1),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("code", p);
                         });

// ---------------------------------------------------------------------------------------------
// Placement by the fitness test

struct PlacementCase {
    double answer;  // push-ups entered in the fitness test
    double code;    // starting code
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, ChoosesStartingCode) {
    EXPECT_EQ(placement(GetParam().answer), GetParam().code) << GetParam().answer;
}

// Up to 10 gives 111, above 10 and up to 20 gives 112, and more gives 113, so only the difficulty
// varies and everyone starts on day 1 of level 1. The fractions show that the limits are 10 and 20
// themselves: 10.5 already counts as 112. NaN lands on the easiest code.
INSTANTIATE_TEST_SUITE_P(Edges, PlacementTest,
                         ::testing::Values(PlacementCase{10, 111}, PlacementCase{11, 112},
                                           PlacementCase{20, 112}, PlacementCase{21, 113},
                                           PlacementCase{0, 111}, PlacementCase{-5, 111},
                                           PlacementCase{1, 111}, PlacementCase{10.5, 112},
                                           PlacementCase{20.5, 113}, PlacementCase{1000, 113},
                                           PlacementCase{kNaN, 111}, PlacementCase{kInf, 113},
                                           PlacementCase{-kInf, 111}),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::caseName("answer", p.answer);
                         });

// ---------------------------------------------------------------------------------------------
// Feedback adaptation

struct AdaptCase {
    double code;      // code of the day just trained
    Answer answer;    // the user's answer
    double next;      // code of the next training day
    Outcome outcome;  // outcome screen that follows
};

class AdaptExampleTest : public ::testing::TestWithParam<AdaptCase> {};

TEST_P(AdaptExampleTest, GivesNextCodeAndScreen) {
    const AdaptCase& c = GetParam();
    const Adaptation result = adapt(c.code, c.answer);
    EXPECT_EQ(result.code, c.next);
    EXPECT_EQ(result.outcome, c.outcome);
}

// These constants are constexpr, which lets them serve as case labels in the sweep below as well
// as in the example rows.
constexpr Answer kHard = Answer::TooHard;
constexpr Answer kRight = Answer::JustRight;
constexpr Answer kEasy = Answer::TooEasy;
constexpr Outcome kDone = Outcome::DoneForToday;
constexpr Outcome kLevel = Outcome::LevelComplete;
constexpr Outcome kProgram = Outcome::ProgramComplete;

// TooHard goes back one day but stops at day 1, so 233 becomes 223 while 211 stays. TooEasy goes
// on one day, and from day 3 to day 1 of the next level with the difficulty kept: 131 becomes 211
// and 333 becomes 413. At the end of level 8 the code stays and the program is complete.
INSTANTIATE_TEST_SUITE_P(
    Examples, AdaptExampleTest,
    ::testing::Values(AdaptCase{111, kHard, 111, kDone}, AdaptCase{121, kHard, 111, kDone},
                      AdaptCase{211, kHard, 211, kDone}, AdaptCase{233, kHard, 223, kDone},
                      AdaptCase{833, kHard, 823, kDone}, AdaptCase{212, kRight, 212, kDone},
                      AdaptCase{133, kRight, 133, kDone}, AdaptCase{833, kRight, 833, kDone},
                      AdaptCase{122, kEasy, 132, kDone}, AdaptCase{113, kEasy, 123, kDone},
                      AdaptCase{131, kEasy, 211, kLevel}, AdaptCase{333, kEasy, 413, kLevel},
                      AdaptCase{733, kEasy, 813, kLevel}, AdaptCase{731, kEasy, 811, kLevel},
                      AdaptCase{833, kEasy, 833, kProgram}, AdaptCase{831, kEasy, 831, kProgram},
                      AdaptCase{822, kEasy, 832, kDone}),
    [](const auto& info) {
        // The same code occurs with different answers, 833 with all three, so the answer has to be
        // part of the name.
        const auto& p = info.param;
        return vantor::test::caseName(p.code, p.answer == Answer::TooHard     ? "too_hard"
                                              : p.answer == Answer::JustRight ? "just_right"
                                                                              : "too_easy");
    });

// Position of a code along the program, 0 for day 1 of level 1 to 23 for day 3 of level 8.
int positionOf(const CodeDigits& d) {
    // Leaves the difficulty out. 131 gives 0 x 3 + 2 = 2 and 211 gives 1 x 3 + 0 = 3, so crossing
    // into a new level is a step of 1 like any other.
    return (d.level - 1) * 3 + (d.day - 1);
}

// Every pair of a valid code and an answer, checked against the rules rather than a copy of
// the table: the result is always a valid code with the same difficulty, the level never goes
// down, and each answer moves along the program as it should.
TEST(AdaptSweep, AllPairsFollowTheRules) {
    for (const TableRow& row : kListing) {
        // Dereferenced without a check because WorkoutTableTest already asserts that every listed
        // code has digits.
        const CodeDigits from = *digitsOf(row.code);
        for (Answer answer : {kHard, kRight, kEasy}) {
            // One test covers 72 x 3 = 216 pairs, so each failure message has to carry the code
            // and the answer it belongs to.
            SCOPED_TRACE(::testing::Message()
                         << row.code << " answer " << static_cast<int>(answer));
            const Adaptation result = adapt(row.code, answer);
            const auto to = digitsOf(result.code);
            ASSERT_TRUE(to.has_value()) << result.code;
            EXPECT_EQ(to->difficulty, from.difficulty);
            EXPECT_GE(to->level, from.level);
            // Holds in both directions: a changed level must be announced, and the announcement
            // must not come without a change. Finishing level 8 changes no level and so has an
            // outcome of its own.
            EXPECT_EQ(result.outcome == kLevel, to->level != from.level);
            const int step = positionOf(*to) - positionOf(from);
            switch (answer) {
                case kRight:
                    EXPECT_EQ(result.code, row.code);
                    EXPECT_EQ(result.outcome, kDone);
                    break;
                case kHard:
                    EXPECT_EQ(to->level, from.level);
                    // The first day of a level is the floor. Without the level check above, a step
                    // of -1 could also mean falling from day 1 into the level before.
                    EXPECT_EQ(step, from.day == 1 ? 0 : -1);
                    EXPECT_EQ(result.outcome, kDone);
                    break;
                case kEasy:
                    // Covers 831, 832 and 833, the only codes with no day after them.
                    if (from.level == 8 && from.day == 3) {
                        EXPECT_EQ(result.code, row.code);
                        EXPECT_EQ(result.outcome, kProgram);
                    } else {
                        EXPECT_EQ(step, 1);
                        // From day 3 the single step leads to day 1 of the next level, as from 822
                        // to 832 it leads to the next day of the same one.
                        EXPECT_EQ(result.outcome, from.day == 3 ? kLevel : kDone);
                    }
                    break;
            }
        }
    }
}

}  // namespace
}  // namespace vantor::program
