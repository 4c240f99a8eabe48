#include "save/save_file.hpp"

#include <charconv>
#include <cmath>

namespace vantor::save {

// A fraction is dropped downwards, so a key below zero stays below zero and is never one the log
// holds. Fixed notation prints every digit of the whole number, with no exponent, however large.
// Non-finite ordinals give "nan", "inf" or "-inf", which no log key equals.
std::string logKey(double ordinal) {
    if (std::isnan(ordinal)) return "nan";
    if (std::isinf(ordinal)) return ordinal > 0 ? "inf" : "-inf";
    const double whole = std::floor(ordinal);
    if (whole == 0) return "0";  // also -0
    char buffer[400];            // the largest double has 309 digits
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

}  // namespace vantor::save
