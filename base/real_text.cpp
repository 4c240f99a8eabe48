#include "base/real_text.hpp"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <system_error>

// {fmt} in its header-only form: nothing of it is linked, so the browser build takes the same
// headers as the native one.
#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY 1
#endif
#include <fast_float/fast_float.h>
#include <fmt/format.h>

namespace vantor::base {

namespace {

// A finite double's shortest decimal form: `digits` (no leading or trailing zero, "0" for zero)
// and `exponent`, so that the value is digits[0].digits[1...] x 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// {fmt} writes the shortest digits that read back (Dragonbox) in a form of its own choosing,
// plain or with an exponent; this takes its digits and exponent from whichever it wrote.
Decimal shortestDecimal(double value) {
    char buffer[64];
    const auto end = fmt::format_to_n(buffer, sizeof buffer, "{}", value).out;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        d.negative = true;
        ++i;
    }
    int pointAt = -1;  // digits before the point, once one is seen
    int written = 0;   // digits of the mantissa, zeros included
    std::string all;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            pointAt = written;
        } else {
            all += text[i];
            ++written;
        }
    }
    if (pointAt < 0) pointAt = written;
    int power = 0;
    if (i < text.size()) {  // 'e', a sign, digits
        const bool minus = text[i + 1] == '-';
        for (std::size_t k = i + 2; k < text.size(); ++k) power = power * 10 + (text[k] - '0');
        if (minus) power = -power;
    }
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.assign(1, '0');
        return d;
    }
    const std::size_t last = all.find_last_not_of('0');
    d.digits = all.substr(first, last - first + 1);
    d.exponent = pointAt - static_cast<int>(first) - 1 + power;
    return d;
}

void appendSpecial(std::string& out, double value) {
    if (std::signbit(value)) out += '-';
    out += std::isnan(value) ? "nan" : "inf";
}

// A whole number's exact digits, as printf("%.0f") writes them.
void appendExactWhole(std::string& out, double whole) {
    fmt::format_to(std::back_inserter(out), "{:.0f}", whole);
}

// The fixed form of `d`: plain digits with a point where the value has a fraction. A value
// whose shortest digits end before the point is whole and is written with its exact digits,
// as std::to_chars does ("123456789012345683968", not "123456789012345680000").
void appendFixed(std::string& out, const Decimal& d, double value) {
    const int length = static_cast<int>(d.digits.size());
    if (d.exponent >= length - 1) {
        appendExactWhole(out, value);
        return;
    }
    if (d.negative) out += '-';
    if (d.exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
        return;
    }
    const auto whole = static_cast<std::size_t>(d.exponent + 1);
    out.append(d.digits, 0, whole);
    out += '.';
    out.append(d.digits, whole, std::string::npos);
}

std::size_t fixedLength(const Decimal& d) {
    const int length = static_cast<int>(d.digits.size());
    std::size_t n = d.negative ? 1 : 0;
    if (d.exponent >= length - 1) return n + static_cast<std::size_t>(d.exponent + 1);
    if (d.exponent < 0) return n + 2 + static_cast<std::size_t>(-d.exponent - 1 + length);
    return n + static_cast<std::size_t>(length) + 1;
}

// d.ddde+XX, at least two digits of exponent, as printf("%e") writes them.
void appendScientific(std::string& out, const Decimal& d) {
    if (d.negative) out += '-';
    out += d.digits[0];
    if (d.digits.size() > 1) {
        out += '.';
        out.append(d.digits, 1, std::string::npos);
    }
    out += d.exponent < 0 ? "e-" : "e+";
    const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
}

std::size_t scientificLength(const Decimal& d) {
    const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
    return (d.negative ? 1 : 0) + d.digits.size() + (d.digits.size() > 1 ? 1 : 0) + 2 +
           (magnitude < 100 ? 2 : 3);
}

}  // namespace

void appendShortest(std::string& out, double value) {
    if (!std::isfinite(value)) {
        appendSpecial(out, value);
        return;
    }
    // Plain or scientific, whichever is shorter; plain on a tie.
    const Decimal d = shortestDecimal(value);
    if (fixedLength(d) <= scientificLength(d)) {
        appendFixed(out, d, value);
    } else {
        appendScientific(out, d);
    }
}

void appendWhole(std::string& out, double whole) {
    if (!std::isfinite(whole)) {
        appendSpecial(out, whole);
        return;
    }
    appendFixed(out, shortestDecimal(whole), whole);
}

bool parseReal(std::string_view text, double& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    double value = 0;
    const auto [end, ec] = fast_float::from_chars(first, last, value);
    if (ec != std::errc{} || end != last) return false;
    // fast_float gives a number beyond the range of a double as infinity or zero; here it is no
    // number, as for std::from_chars.
    const char lead = text[text[0] == '-' ? 1 : 0];
    const bool isNumber = lead == '.' || (lead >= '0' && lead <= '9');
    if (isNumber && std::isinf(value)) return false;
    if (isNumber && value == 0) {
        for (char c : text) {
            if (c == 'e' || c == 'E') break;
            if (c >= '1' && c <= '9') return false;  // some digit said it was not zero
        }
    }
    out = value;
    return true;
}

std::string shortestText(double value) {
    std::string out;
    appendShortest(out, value);
    return out;
}

}  // namespace vantor::base
