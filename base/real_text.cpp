#include "base/real_text.hpp"

#include <charconv>
#include <system_error>

#ifdef VANTOR_HAVE_REAL_TEXT_FALLBACK
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#endif

namespace vantor::base {

#ifdef VANTOR_HAVE_REAL_TEXT_FALLBACK

// [SECTION] Exact conversions of our own
//
// Both directions work on exact values: a double is m * 2^e, a decimal text D * 10^E, and big
// unsigned integers carry whichever product or quotient is needed, so no step rounds until the
// one rounding to nearest, ties to even, that the result calls for. Nothing here reads the
// locale.
namespace fallback {

namespace {

// A big unsigned integer: 32-bit limbs, least significant first, no leading zero limbs.
class Big {
  public:
    Big() = default;
    explicit Big(std::uint64_t v) {
        while (v != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(v));
            v >>= 32;
        }
    }

    bool zero() const { return limbs_.empty(); }
    std::size_t bits() const {
        if (limbs_.empty()) return 0;
        return 32 * (limbs_.size() - 1) + static_cast<std::size_t>(std::bit_width(limbs_.back()));
    }
    bool bit(std::size_t i) const {
        const std::size_t limb = i / 32;
        return limb < limbs_.size() && ((limbs_[limb] >> (i % 32)) & 1u) != 0;
    }
    // Whether any of the bits below `i` is set.
    bool anyBelow(std::size_t i) const {
        const std::size_t whole = std::min(i / 32, limbs_.size());
        for (std::size_t k = 0; k < whole; ++k) {
            if (limbs_[k] != 0) return true;
        }
        if (whole < limbs_.size() && i % 32 != 0) {
            return (limbs_[whole] & ((1u << (i % 32)) - 1u)) != 0;
        }
        return false;
    }
    // The 64 bits from bit `from` up.
    std::uint64_t bitsFrom(std::size_t from) const {
        std::uint64_t out = 0;
        for (std::size_t k = 0; k < 64; ++k) {
            if (bit(from + k)) out |= std::uint64_t{1} << k;
        }
        return out;
    }

    void mulSmall(std::uint32_t m) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t p = std::uint64_t{limb} * m + carry;
            limb = static_cast<std::uint32_t>(p);
            carry = p >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        trim();
    }
    void addSmall(std::uint32_t a) {
        std::uint64_t carry = a;
        for (std::size_t k = 0; carry != 0; ++k) {
            if (k == limbs_.size()) limbs_.push_back(0);
            const std::uint64_t s = std::uint64_t{limbs_[k]} + carry;
            limbs_[k] = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
    }
    void mulPow5(int k) {
        for (; k >= 13; k -= 13) mulSmall(1220703125u);  // 5^13
        std::uint32_t rest = 1;
        for (; k > 0; --k) rest *= 5;
        mulSmall(rest);
    }
    void shiftLeft(std::size_t n) {
        if (limbs_.empty() || n == 0) return;
        const std::size_t whole = n / 32;
        const unsigned part = static_cast<unsigned>(n % 32);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::uint32_t& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0u);
    }
    void shiftRightOne() {
        for (std::size_t k = 0; k < limbs_.size(); ++k) {
            const std::uint32_t next = k + 1 < limbs_.size() ? limbs_[k + 1] : 0;
            limbs_[k] = (limbs_[k] >> 1) | (next << 31);
        }
        trim();
    }
    // Divides by d in place and returns the remainder.
    std::uint32_t divSmall(std::uint32_t d) {
        std::uint64_t rest = 0;
        for (std::size_t k = limbs_.size(); k-- > 0;) {
            const std::uint64_t cur = (rest << 32) | limbs_[k];
            limbs_[k] = static_cast<std::uint32_t>(cur / d);
            rest = cur % d;
        }
        trim();
        return static_cast<std::uint32_t>(rest);
    }
    friend int compare(const Big& a, const Big& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t k = a.limbs_.size(); k-- > 0;) {
            if (a.limbs_[k] != b.limbs_[k]) return a.limbs_[k] < b.limbs_[k] ? -1 : 1;
        }
        return 0;
    }
    // *this -= b; needs *this >= b.
    void subtract(const Big& b) {
        std::int64_t borrow = 0;
        for (std::size_t k = 0; k < limbs_.size(); ++k) {
            std::int64_t d = std::int64_t{limbs_[k]} - borrow -
                             (k < b.limbs_.size() ? std::int64_t{b.limbs_[k]} : 0);
            borrow = d < 0 ? 1 : 0;
            if (d < 0) d += std::int64_t{1} << 32;
            limbs_[k] = static_cast<std::uint32_t>(d);
        }
        trim();
    }
    // The decimal digits, most significant first ("0" for zero).
    std::string decimal() const {
        if (limbs_.empty()) return "0";
        Big rest = *this;
        std::string reversed;
        while (!rest.zero()) {
            std::uint32_t chunk = rest.divSmall(1000000000u);
            for (int i = 0; i < 9; ++i) {
                reversed += static_cast<char>('0' + chunk % 10);
                chunk /= 10;
            }
        }
        while (reversed.size() > 1 && reversed.back() == '0') reversed.pop_back();
        return std::string(reversed.rbegin(), reversed.rend());
    }

  private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

// A decimal: digits * 10^exponent, the digits without leading or trailing zeros.
struct Decimal {
    std::string digits;
    int exponent = 0;  // of the last digit
    int scientific() const { return static_cast<int>(digits.size()) - 1 + exponent; }
};

void stripTrailingZeros(Decimal& d) {
    std::size_t keep = d.digits.size();
    while (keep > 0 && d.digits[keep - 1] == '0') --keep;
    d.exponent += static_cast<int>(d.digits.size() - keep);
    d.digits.resize(keep);
}

// The exact value of m * 2^e2 (m > 0) as a decimal.
Decimal exactDecimal(std::uint64_t m, int e2) {
    while ((m & 1u) == 0) {
        m >>= 1;
        ++e2;
    }
    Big n(m);
    Decimal d;
    if (e2 >= 0) {
        n.shiftLeft(static_cast<std::size_t>(e2));
    } else {
        n.mulPow5(-e2);  // m * 2^e2 = m * 5^-e2 * 10^e2
        d.exponent = e2;
    }
    d.digits = n.decimal();
    stripTrailingZeros(d);
    return d;
}

// A finite, non-zero |v| as m * 2^e2 with m its 53-bit significand (fewer bits for subnormals).
struct Binary {
    std::uint64_t m = 0;
    int e2 = 0;
    bool lowerGapHalved =
        false;  // a power of two: the double below is half as far as the one above
};

Binary binaryOf(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0) return {fraction, -1074, false};
    return {fraction | (std::uint64_t{1} << 52), biased - 1075, fraction == 0 && biased > 1};
}

Decimal exactDecimal(double v) {
    const Binary b = binaryOf(v);
    return exactDecimal(b.m, b.e2);
}

// -1, 0 or 1 as a < b, a == b, a > b for two non-zero decimals.
int compare(const Decimal& a, const Decimal& b) {
    if (a.scientific() != b.scientific()) return a.scientific() < b.scientific() ? -1 : 1;
    const int c = a.digits.compare(b.digits);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Rounds q * 2^b (plus less than one unit more when `sticky`) to the nearest double, ties to
// even, subnormals included. False when it overflows.
bool roundToDouble(std::uint64_t q, long b, bool sticky, double& out) {
    const long lead = static_cast<long>(std::bit_width(q)) - 1 + b;
    if (lead > 1023) return false;
    long shift = static_cast<long>(std::bit_width(q)) - 53;  // keep 53 bits
    if (lead < -1022) shift += -1022 - lead;                 // fewer for a subnormal
    if (shift <= 0) {
        out = std::ldexp(static_cast<double>(q), static_cast<int>(b));  // q fits: exact
        return std::isfinite(out);
    }
    std::uint64_t kept = 0;
    bool up = false;
    if (shift >= 65) {
        kept = 0;
    } else if (shift == 64) {
        const std::uint64_t half = std::uint64_t{1} << 63;
        up = q > half || (q == half && sticky);
    } else {
        kept = q >> shift;
        const std::uint64_t rest = q & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        up = rest > half || (rest == half && (sticky || (kept & 1u) != 0));
    }
    if (up) ++kept;
    out = std::ldexp(static_cast<double>(kept), static_cast<int>(shift + b));
    return std::isfinite(out);
}

// Digits beyond these cannot move the rounding once a sticky digit stands in for them: every
// midpoint between two doubles has fewer than 770 significant digits.
constexpr std::size_t kMaxDigits = 800;

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double nearest to digits * 10^exponent (digits without leading zeros). False when it is
// out of range: too large, or non-zero but closer to zero than to the smallest subnormal, as
// std::from_chars reports both.
bool nearestDouble(std::string digits, long long exponent, double& out) {
    if (digits.empty()) {
        out = 0;
        return true;
    }
    if (digits.size() > kMaxDigits) {
        const bool more = digits.find_first_not_of('0', kMaxDigits) != std::string::npos;
        exponent += static_cast<long long>(digits.size() - kMaxDigits);
        digits.resize(kMaxDigits);
        if (more) {
            digits += '1';
            --exponent;
        }
    }
    const long long scientific = static_cast<long long>(digits.size()) - 1 + exponent;
    if (scientific > 309) return false;
    if (scientific < -325) return false;  // below 1e-325: rounds to zero

    // Exact in a double on both sides: one correctly rounded operation.
    if (digits.size() <= 15 && exponent >= -22 && exponent <= 22) {
        std::uint64_t whole = 0;
        for (char c : digits) whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
        const auto w = static_cast<double>(whole);
        out = exponent >= 0 ? w * kExactPowers[exponent] : w / kExactPowers[-exponent];
        return true;
    }

    Big n;
    for (char c : digits) {
        n.mulSmall(10);
        n.addSmall(static_cast<std::uint32_t>(c - '0'));
    }
    std::uint64_t q = 0;
    long b = 0;
    bool sticky = false;
    if (exponent >= 0) {
        n.mulPow5(static_cast<int>(exponent));
        n.shiftLeft(static_cast<std::size_t>(exponent));
        const std::size_t bits = n.bits();
        if (bits <= 64) {
            q = n.bitsFrom(0);
        } else {
            q = n.bitsFrom(bits - 64);
            b = static_cast<long>(bits - 64);
            sticky = n.anyBelow(bits - 64);
        }
    } else {
        // q = floor(n * 2^s / 10^k) with 63 or 64 significant bits, by long division.
        Big m(1);
        m.mulPow5(static_cast<int>(-exponent));
        m.shiftLeft(static_cast<std::size_t>(-exponent));
        long s = 63 + static_cast<long>(m.bits()) - static_cast<long>(n.bits());
        if (s >= 0) {
            n.shiftLeft(static_cast<std::size_t>(s));
        } else {
            m.shiftLeft(static_cast<std::size_t>(-s));
        }
        b = -s;
        m.shiftLeft(63);
        for (int bit = 63; bit >= 0; --bit) {
            if (compare(n, m) >= 0) {
                n.subtract(m);
                q |= std::uint64_t{1} << bit;
            }
            m.shiftRightOne();
        }
        sticky = !n.zero();
    }
    double value = 0;
    if (!roundToDouble(q, b, sticky, value)) return false;
    if (value == 0) return false;  // a non-zero number that rounds to zero
    out = value;
    return true;
}

// The shortest decimal that reads back as the finite, non-zero |v|; of two that short, the
// nearer, and of two as near, the one ending in an even digit.
Decimal shortestDecimal(double v) {
    // The texts that read back as v are those strictly between the midpoints to its neighbours,
    // or up to and including them when v's significand is even (ties go to the even one).
    const Binary b = binaryOf(std::fabs(v));
    const Decimal exact = exactDecimal(b.m, b.e2);
    const Decimal high = exactDecimal(2 * b.m + 1, b.e2 - 1);
    const Decimal low = b.lowerGapHalved ? exactDecimal(4 * b.m - 1, b.e2 - 2)
                                         : exactDecimal(2 * b.m - 1, b.e2 - 1);
    const bool inclusive = (b.m & 1u) == 0;
    auto readsBack = [&](const Decimal& c) {
        const int above = compare(c, low);
        const int below = compare(c, high);
        return (above > 0 || (inclusive && above == 0)) && (below < 0 || (inclusive && below == 0));
    };
    const std::size_t n = exact.digits.size();
    for (std::size_t p = 1; p < n; ++p) {
        const int exponent = exact.exponent + static_cast<int>(n - p);
        Decimal down{exact.digits.substr(0, p), exponent};
        Decimal up = down;
        std::size_t i = p;
        while (i > 0 && up.digits[i - 1] == '9') up.digits[--i] = '0';
        if (i == 0) {
            up.digits.insert(up.digits.begin(), '1');
        } else {
            ++up.digits[i - 1];
        }
        stripTrailingZeros(down);
        stripTrailingZeros(up);
        const bool downOk = !down.digits.empty() && readsBack(down);
        const bool upOk = readsBack(up);
        if (!downOk && !upOk) continue;
        bool takeUp = upOk;
        if (downOk && upOk) {
            // Which is nearer: the dropped digits against one half of the last kept place.
            const std::string_view dropped = std::string_view(exact.digits).substr(p);
            if (dropped[0] != '5') {
                takeUp = dropped[0] > '5';
            } else if (dropped.size() > 1) {
                takeUp = true;
            } else {
                takeUp = ((exact.digits[p - 1] - '0') & 1) != 0;
            }
        }
        return takeUp ? up : down;
    }
    return exact;
}

void appendSpecial(std::string& out, double v) {
    if (std::signbit(v)) out += '-';
    out += std::isnan(v) ? "nan" : "inf";
}

// digits * 10^exponent written out in plain decimal, with a point only when there is a fraction.
void appendFixed(std::string& out, const Decimal& d) {
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent >= 0) {
        out += d.digits;
        out.append(static_cast<std::size_t>(d.exponent), '0');
    } else if (-d.exponent < n) {
        out.append(d.digits, 0, static_cast<std::size_t>(n + d.exponent));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(n + d.exponent));
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent - n), '0');
        out += d.digits;
    }
}

std::size_t fixedLength(const Decimal& d) {
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent >= 0) return static_cast<std::size_t>(n + d.exponent);
    if (-d.exponent < n) return static_cast<std::size_t>(n + 1);
    return static_cast<std::size_t>(2 - d.exponent);
}

void appendScientific(std::string& out, const Decimal& d) {
    out += d.digits[0];
    if (d.digits.size() > 1) {
        out += '.';
        out.append(d.digits, 1);
    }
    const int x = d.scientific();
    out += x < 0 ? "e-" : "e+";
    const int magnitude = x < 0 ? -x : x;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
}

std::size_t scientificLength(const Decimal& d) {
    const int x = d.scientific();
    const int magnitude = x < 0 ? -x : x;
    return d.digits.size() + (d.digits.size() > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
}

// The plain form of |v|: a whole number in its exact digits, anything else in its shortest
// digits.
void appendPlain(std::string& out, double v, const Decimal& shortest) {
    if (shortest.exponent >= 0) {
        appendFixed(out, exactDecimal(v));
    } else {
        appendFixed(out, shortest);
    }
}

bool lowerEquals(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void appendShortest(std::string& out, double value) {
    if (!std::isfinite(value)) return appendSpecial(out, value);
    if (std::signbit(value)) out += '-';
    if (value == 0) {
        out += '0';
        return;
    }
    const Decimal d = shortestDecimal(value);
    // The plain form wins ties with the scientific one.
    if (fixedLength(d) <= scientificLength(d)) {
        appendPlain(out, value, d);
    } else {
        appendScientific(out, d);
    }
}

void appendWhole(std::string& out, double whole) {
    if (!std::isfinite(whole)) return appendSpecial(out, whole);
    if (std::signbit(whole)) out += '-';
    if (whole == 0) {
        out += '0';
        return;
    }
    appendPlain(out, whole, shortestDecimal(whole));
}

bool parseReal(std::string_view text, double& out) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    const std::string_view rest = text.substr(i);
    if (!rest.empty() && !isDigit(rest[0]) && rest[0] != '.') {
        double special = 0;
        if (lowerEquals(rest, "infinity") && rest.size() == 8) {
            special = std::numeric_limits<double>::infinity();
        } else if (lowerEquals(rest, "inf") && rest.size() == 3) {
            special = std::numeric_limits<double>::infinity();
        } else if (lowerEquals(rest, "nan")) {
            // "nan" or "nan(" letters, digits and '_' ")"
            if (rest.size() != 3) {
                if (rest[3] != '(' || rest.back() != ')') return false;
                for (char c : rest.substr(4, rest.size() - 5)) {
                    const bool ok =
                        isDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                    if (!ok) return false;
                }
            }
            special = std::numeric_limits<double>::quiet_NaN();
        } else {
            return false;
        }
        out = negative ? -special : special;
        return true;
    }

    std::string digits;  // significant digits, leading zeros dropped
    long long exponent = 0;
    bool anyDigit = false;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        anyDigit = true;
        if (!digits.empty() || text[i] != '0') digits += text[i];
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i) {
            anyDigit = true;
            if (!digits.empty() || text[i] != '0') digits += text[i];
            --exponent;
        }
    }
    if (!anyDigit) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool minus = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) minus = text[j++] == '-';
        if (j == text.size() || !isDigit(text[j])) return false;  // "1e": the 'e' is not read
        long long e = 0;
        for (; j < text.size() && isDigit(text[j]); ++j) {
            if (e < 100000000000LL) e = e * 10 + (text[j] - '0');
        }
        exponent += minus ? -e : e;
        i = j;
    }
    if (i != text.size()) return false;
    // Trailing zeros of the digits only move the exponent.
    std::size_t keep = digits.size();
    while (keep > 0 && digits[keep - 1] == '0') --keep;
    exponent += static_cast<long long>(digits.size() - keep);
    digits.resize(keep);
    if (digits.empty()) exponent = 0;
    double value = 0;
    if (!nearestDouble(std::move(digits), exponent, value)) return false;
    out = negative ? -value : value;
    return true;
}

}  // namespace fallback

#endif  // VANTOR_HAVE_REAL_TEXT_FALLBACK

// [SECTION] The conversions the app uses

#ifdef __cpp_lib_to_chars

void appendShortest(std::string& out, double value) {
    char buffer[32];  // the shortest form of a double needs at most 24
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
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

#else

void appendShortest(std::string& out, double value) {
    fallback::appendShortest(out, value);
}

void appendWhole(std::string& out, double whole) {
    fallback::appendWhole(out, whole);
}

bool parseReal(std::string_view text, double& out) {
    return fallback::parseReal(text, out);
}

#endif

std::string shortestText(double value) {
    std::string out;
    appendShortest(out, value);
    return out;
}

}  // namespace vantor::base
