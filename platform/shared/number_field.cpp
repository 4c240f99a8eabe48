#include "platform/shared/number_field.hpp"

#include <algorithm>

namespace vantor::shared {

std::optional<int> wholeNumber(std::string_view text, int min, int max) {
    // Blanks around the number are how it was typed or pasted, not part of it.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // Digits past the range's reach only push further out: stop counting there.
    long long magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = std::min(magnitude * 10 + (c - '0'), 1'000'000'000'000LL);
    }
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp<long long>(value, min, std::max(min, max)));
}

}  // namespace vantor::shared
