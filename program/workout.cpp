#include "program/workout.hpp"

#include <algorithm>
#include <array>

namespace vantor::program {

namespace {

struct Row {
    int code;
    Workout workout;
};

// The workout table exactly as prescribed, one row per valid code in ascending order. The
// repetitions do not follow any formula (later days can prescribe fewer than earlier ones,
// Normal can exceed Hard), so they are kept as data and never derived.
constexpr std::array<Row, 72> kTable{{
    {111, {2, 2, 1, 1}},    {112, {6, 6, 3, 1}},    {113, {9, 9, 5, 1}},    {121, {4, 3, 2, 1}},
    {122, {8, 8, 4, 1}},    {123, {11, 11, 6, 1}},  {131, {5, 4, 2, 1}},    {132, {9, 8, 5, 1}},
    {133, {14, 12, 7, 1}},  {211, {4, 5, 2, 2}},    {212, {8, 7, 4, 2}},    {213, {11, 11, 6, 2}},
    {221, {6, 5, 3, 2}},    {222, {10, 8, 6, 2}},   {223, {12, 12, 6, 2}},  {231, {5, 6, 3, 2}},
    {232, {9, 9, 6, 2}},    {233, {14, 14, 7, 2}},  {311, {9, 8, 5, 3}},    {312, {14, 10, 7, 3}},
    {313, {16, 14, 8, 3}},  {321, {13, 10, 7, 3}},  {322, {15, 15, 8, 3}},  {323, {18, 15, 9, 3}},
    {331, {15, 11, 7, 3}},  {332, {20, 14, 10, 3}}, {333, {21, 15, 11, 3}}, {411, {14, 11, 7, 4}},
    {412, {14, 12, 7, 4}},  {413, {20, 16, 10, 4}}, {421, {14, 12, 7, 4}},  {422, {20, 12, 10, 4}},
    {423, {22, 18, 11, 4}}, {431, {18, 11, 9, 4}},  {432, {20, 17, 10, 4}}, {433, {25, 19, 13, 4}},
    {511, {21, 18, 11, 5}}, {512, {22, 21, 11, 5}}, {513, {26, 22, 13, 5}}, {521, {18, 11, 9, 5}},
    {522, {19, 12, 9, 5}},  {523, {20, 14, 10, 5}}, {531, {19, 12, 10, 5}}, {532, {20, 13, 10, 5}},
    {533, {21, 15, 10, 5}}, {611, {25, 21, 12, 6}}, {612, {29, 25, 15, 6}}, {613, {34, 26, 17, 6}},
    {621, {13, 12, 13, 6}}, {622, {15, 14, 15, 6}}, {623, {16, 14, 16, 6}}, {631, {10, 10, 10, 6}},
    {632, {14, 12, 14, 6}}, {633, {14, 12, 14, 6}}, {711, {30, 21, 20, 7}}, {712, {34, 25, 23, 7}},
    {713, {41, 26, 33, 7}}, {721, {35, 24, 29, 7}}, {722, {33, 34, 34, 7}}, {723, {40, 38, 39, 7}},
    {731, {39, 32, 32, 7}}, {732, {34, 32, 40, 7}}, {733, {44, 42, 38, 7}}, {811, {36, 28, 25, 8}},
    {812, {46, 36, 32, 8}}, {813, {52, 41, 38, 8}}, {821, {38, 36, 39, 8}}, {822, {41, 48, 48, 8}},
    {823, {46, 41, 41, 8}}, {831, {40, 40, 40, 8}}, {832, {50, 50, 50, 8}}, {833, {55, 55, 55, 8}},
}};

// The lookup below relies on ascending codes, and each row's level is its hundreds digit.
constexpr bool tableIsWellFormed() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (i > 0 && kTable[i - 1].code >= kTable[i].code) return false;
        if (kTable[i].workout.level != kTable[i].code / 100) return false;
    }
    return true;
}
static_assert(tableIsWellFormed());

// The row whose code equals the value exactly. The comparison is done in doubles, so NaN,
// infinities, fractions and out-of-range values find nothing and are never converted to int.
const Row* findRow(double code) {
    const Row* end = kTable.data() + kTable.size();
    const Row* it = std::lower_bound(kTable.data(), end, code,
                                     [](const Row& row, double c) { return row.code < c; });
    if (it == end || static_cast<double>(it->code) != code) return nullptr;
    return it;
}

struct DayColumns {
    int restSeconds;
    ProgressDisplay display;
};
// Indexed by the day digit minus 1; the same for every level and difficulty.
constexpr std::array<DayColumns, 3> kByDay{{
    {60, {1, "0 %"}},
    {90, {2, "33 %"}},
    {120, {3, "66 %"}},
}};

constexpr int kLastLevel = 8;
constexpr int kLastDay = 3;

}  // namespace

bool isValidCode(double code) {
    return findRow(code) != nullptr;
}

std::optional<CodeDigits> digitsOf(double code) {
    const Row* row = findRow(code);
    if (!row) return std::nullopt;
    return CodeDigits{row->code / 100, row->code / 10 % 10, row->code % 10};
}

double codeOf(CodeDigits digits) {
    return digits.level * 100.0 + digits.day * 10.0 + digits.difficulty;
}

std::optional<Workout> workoutFor(double code) {
    const Row* row = findRow(code);
    if (!row) return std::nullopt;
    return row->workout;
}

std::optional<int> restSeconds(double code) {
    const auto digits = digitsOf(code);
    if (!digits) return std::nullopt;
    return kByDay[digits->day - 1].restSeconds;
}

int restSecondsOrFallback(double code) {
    return restSeconds(code).value_or(60);
}

std::optional<ProgressDisplay> progressDisplay(double code) {
    const auto digits = digitsOf(code);
    if (!digits) return std::nullopt;
    return kByDay[digits->day - 1].display;
}

double placement(double answer) {
    // Written so that NaN fails both comparisons and lands on the easiest start.
    if (answer > 20) return 113;
    if (answer > 10) return 112;
    return 111;
}

Adaptation adapt(double code, Answer answer) {
    const auto current = digitsOf(code);
    if (!current) return {code, Outcome::DoneForToday};
    CodeDigits next = *current;
    switch (answer) {
        case Answer::JustRight:
            return {code, Outcome::DoneForToday};
        case Answer::TooHard:
            // One day back, but never into the previous level.
            if (next.day > 1) --next.day;
            return {codeOf(next), Outcome::DoneForToday};
        case Answer::TooEasy:
            if (next.day < kLastDay) {
                ++next.day;
                return {codeOf(next), Outcome::DoneForToday};
            }
            if (next.level == kLastLevel) return {code, Outcome::ProgramComplete};
            ++next.level;
            next.day = 1;
            return {codeOf(next), Outcome::LevelComplete};
    }
    return {code, Outcome::DoneForToday};
}

}  // namespace vantor::program
