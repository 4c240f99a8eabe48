#include "base/real_text.hpp"

#include <charconv>
#include <system_error>

namespace vantor::base {

void appendShortest(std::string& out, double value) {
    char buffer[32];  // the shortest form of a double needs at most 24
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string shortestText(double value) {
    std::string out;
    appendShortest(out, value);
    return out;
}

void appendWhole(std::string& out, double whole) {
    char buffer[400];  // the largest double has 309 digits
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed);
    out.append(buffer, result.ptr);
}

bool parseReal(std::string_view text, double& out) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

}  // namespace vantor::base
