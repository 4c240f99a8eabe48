#include "base/real_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// The shortest digits that read back, from {fmt}'s Dragonbox alone: the formatting machinery
// around it is never instantiated, which keeps the browser build's code small.
Decimal shortestDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        d.digits.assign(1, '0');
        return d;
    }
    const auto decimal = fmt::detail::dragonbox::to_decimal(magnitude);
    d.digits = std::to_string(decimal.significand);
    int exponent = decimal.exponent;
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
        ++exponent;
    }
    d.exponent = exponent + static_cast<int>(d.digits.size()) - 1;
    return d;
}

void appendSpecial(std::string& out, double value) {
    if (std::signbit(value)) out += '-';
    out += std::isnan(value) ? "nan" : "inf";
}

// A whole number's exact digits, as printf("%.0f") writes them: its 53-bit significand
// doubled as often as its binary exponent says, in decimal digits (lowest first).
void appendExactWhole(std::string& out, double whole) {
    if (std::signbit(whole)) out += '-';
    int binary = 0;
    const double fraction = std::frexp(std::fabs(whole), &binary);
    auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    binary -= 53;
    for (; binary < 0; ++binary) significand >>= 1;  // a whole number: only zero bits go
    std::string digits = std::to_string(significand);
    std::reverse(digits.begin(), digits.end());
    for (; binary > 0; --binary) {
        int carry = 0;
        for (char& c : digits) {
            const int twice = (c - '0') * 2 + carry;
            c = static_cast<char>('0' + twice % 10);
            carry = twice / 10;
        }
        if (carry) digits += static_cast<char>('0' + carry);
    }
    out.append(digits.rbegin(), digits.rend());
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
