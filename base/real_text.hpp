// Reals as text, alike on every platform and in every locale: the shortest form that reads back
// exactly, whole numbers in plain digits, and a strict reader. The save file, the simulator's
// output and the drawn numbers all go through here.
//
// Where the standard library has floating-point std::to_chars / std::from_chars they do the work;
// where it lacks them (libc++ 13 of the browser build), exact conversions of our own in the same
// formats stand in, built on big-integer arithmetic and no C library call that reads the locale.
// Building with VANTOR_REAL_TEXT_FALLBACK defined compiles those conversions next to the standard
// ones (namespace fallback below), so a native test can hold the two side by side.
#pragma once

#include <string>
#include <string_view>
#include <version>

namespace vantor::base {

// Appends the shortest text that reads back as exactly `value`, as std::to_chars(value) writes
// it: plain or scientific, whichever is shorter ("0.1", "123", "1e+100", "-2.5e-07"), and "nan",
// "inf" or "-inf".
void appendShortest(std::string& out, double value);
std::string shortestText(double value);

// Appends a whole number in plain decimal digits however large ("1000000000000000000000"), as
// std::to_chars(value, std::chars_format::fixed) writes a finite value without a fraction.
void appendWhole(std::string& out, double whole);

// Reads the whole of `text` as std::from_chars reads a real in its general format: an optional
// '-', digits with an optional point and exponent, or "inf", "infinity", "nan" in any case; no
// blanks, no '+', no hexadecimal. Correctly rounded. False, with `out` untouched, for any other
// text and for a number beyond the range of a double.
bool parseReal(std::string_view text, double& out);

#if !defined(__cpp_lib_to_chars) || defined(VANTOR_REAL_TEXT_FALLBACK)
#define VANTOR_HAVE_REAL_TEXT_FALLBACK 1
// The conversions of our own, with the contracts above. Used by the functions above where the
// library lacks floating-point to_chars; always compiled with VANTOR_REAL_TEXT_FALLBACK.
namespace fallback {
void appendShortest(std::string& out, double value);
void appendWhole(std::string& out, double whole);
bool parseReal(std::string_view text, double& out);
}  // namespace fallback
#endif

}  // namespace vantor::base
