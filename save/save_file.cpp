#include "save/save_file.hpp"

#include "base/real_text.hpp"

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
    std::string key;
    base::appendWhole(key, whole);
    return key;
}

std::optional<std::size_t> logOrdinal(std::string_view key, std::size_t count) {
    if (key.empty() || (key.size() > 1 && key[0] == '0')) return std::nullopt;
    std::size_t value = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
        if (value >= count) return std::nullopt;
    }
    return value;
}

}  // namespace vantor::save
