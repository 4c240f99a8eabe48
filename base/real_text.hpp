// Reals as text, alike on every platform and in every locale: the shortest form that reads back
// exactly, whole numbers in plain digits, and a strict reader. The save file, the simulator's
// output and the drawn numbers all go through here.
//
// The formats are std::to_chars' and std::from_chars', which libc++ 13 of the browser build
// lacks for reals; so every build writes with {fmt} (its shortest digits, header-only) and reads
// with fast_float (header-only), neither of which reads the locale, and the two builds write and
// read the same bytes. The native tests hold both against the standard library's conversions.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace vantor::base
