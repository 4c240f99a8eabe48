// The workout program: the progress code, the workout table keyed by it, the rest length and
// progress display by the day digit, placement by the fitness test, and how feedback moves the
// code. Pure functions of their arguments; no I/O, no state.
//
// A code is a real holding a whole number. Every table matches the whole code: a value outside
// the 72 valid codes (114, 141, 0, 111.5, NaN, ...) is never split into digits and matches nothing.
#pragma once

#include <optional>
#include <string_view>

namespace vantor::program {

inline constexpr double kDefaultCode = 111;

// True exactly for the 72 codes 111 ... 833 (level 1-8, day 1-3, difficulty 1-3).
bool isValidCode(double code);

struct CodeDigits {
    int level;       // 1 to 8
    int day;         // 1 to 3
    int difficulty;  // 1 Easy, 2 Normal, 3 Hard
};
// The digits of a valid code; nothing for any other value.
std::optional<CodeDigits> digitsOf(double code);
double codeOf(CodeDigits digits);

// One row of the workout table.
struct Workout {
    int set1;   // regular push-ups
    int set2;   // feet-on-bench push-ups
    int set3;   // inner-chest push-ups
    int level;  // the code's hundreds digit
};
std::optional<Workout> workoutFor(double code);

// Seconds the rest screen counts down from: 60, 90 or 120 by the day digit.
std::optional<int> restSeconds(double code);
// The rest length the rest screen uses: restSeconds, or 60 for a code outside the 72 so that a
// rest still counts down and hands over.
int restSecondsOrFallback(double code);

// The progress display of the training overview.
struct ProgressDisplay {
    int bar;                   // 1, 2 or 3: which progress-bar image
    std::string_view percent;  // "0 %", "33 %" or "66 %"
};
std::optional<ProgressDisplay> progressDisplay(double code);

// The starting code for a fitness-test answer: 111 up to 10, 112 up to 20, 113 above.
double placement(double answer);

enum class Answer { TooHard, JustRight, TooEasy };
enum class Outcome { DoneForToday, LevelComplete, ProgramComplete };

struct Adaptation {
    double code;      // the code of the next training day
    Outcome outcome;  // which outcome screen follows
};
// The feedback adaptation for all 216 pairs of a valid code and an answer. A code outside the 72
// is kept as it is with the done-for-today screen, so the user always gets a screen and the
// save file keeps what it held.
Adaptation adapt(double code, Answer answer);

}  // namespace vantor::program
