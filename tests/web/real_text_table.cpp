// Prints a large table of reals through base/real_text: for each value its bits, its shortest
// text and its plain form, and for each text what the reader makes of it. The native build (the
// standard library's conversions) and the wasm build (our own) must print the same bytes.
// usage: real_text_table > table.txt
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "base/real_text.hpp"
#include "tests/real_bits.hpp"

namespace {

using vantor::test::bitsOfReal;
using vantor::test::realFromBits;

// The plain form is left empty for infinities and from 1e300 up, so such a line ends in a blank
// after the shortest text. Otherwise it is the whole part only: 46000.5 gives 46000.
void value(double v) {
    std::string plain;
    if (std::isfinite(v) && std::fabs(v) < 1e300) vantor::base::appendWhole(plain, std::trunc(v));
    std::printf("v %016" PRIx64 " %s %s\n", bitsOfReal(v), vantor::base::shortestText(v).c_str(),
                plain.c_str());
}

void text(const std::string& t) {
    double v = 0;
    const bool ok = vantor::base::parseReal(t, v);
    // Many bit patterns are NaN, and two readers may pick different ones. Setting one pattern
    // keeps the printed bits equal.
    if (ok && std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
    std::printf("t \"%s\" %d %016" PRIx64 "\n", t.c_str(), ok ? 1 : 0, ok ? bitsOfReal(v) : 0);
}

}  // namespace

int main() {
    // Powers of two from the smallest subnormal to the largest exponent, each with both
    // neighbours: for normal values the gap below is half the gap above, which shortest text must
    // respect.
    for (int e = -1074; e <= 1023; ++e) {
        double v = std::ldexp(1.0, e);
        value(v);
        value(std::nextafter(v, 0.0));
        // The target only gives the direction. At 2^1023 it overflows to infinity, which still
        // lies above v.
        value(std::nextafter(v, 2 * v + 1));
    }
    for (int e = -323; e <= 308; ++e) {
        double p = 0;
        vantor::base::parseReal("1e" + std::to_string(e), p);
        value(p);
        value(std::nextafter(p, 0.0));
        value(std::nextafter(p, std::numeric_limits<double>::infinity()));
    }
    // Around 2^53, where whole numbers stop being exact: i = 1 rounds back to 2^53, and i = 3
    // rounds to 2^53 + 4.
    for (int i = -40; i < 80; ++i) value(9007199254740992.0 + i);
    for (int i = 0; i < 3000; ++i) value(46000 + i / 7.0 + (i % 1440) / 1440.0);
    value(std::numeric_limits<double>::infinity());
    value(-std::numeric_limits<double>::infinity());
    value(-0.0);
    // The standard fixes this engine's sequence, so both builds draw the same numbers.
    // Distributions are avoided because their results differ between libraries.
    std::mt19937_64 engine(20260305);
    for (int i = 0; i < 30000; ++i) {
        const double v = realFromBits(engine());
        if (!std::isnan(v)) value(v);
    }
    // Some entries sit on either side of a rounding limit: 2.4703282292062327e-324 is just under
    // half the smallest subnormal and rounds to zero, while the one ending in 8 rounds up.
    const char* edges[] = {"0",
                           "-0",
                           ".5",
                           "5.",
                           ".",
                           "-",
                           "",
                           "+1",
                           "1e",
                           "1e+",
                           "1E-5",
                           "0x1p3",
                           "inf",
                           "-INF",
                           "infinit",
                           "nan",
                           "nan(",
                           "1,5",
                           " 1",
                           "1 ",
                           "4e-324",
                           "2e-324",
                           "3e-324",
                           "1e-500",
                           "1e500",
                           "1.7976931348623158e308",
                           "1.7976931348623159e308",
                           "2.4703282292062327e-324",
                           "2.4703282292062328e-324",
                           "9007199254740993",
                           "0e99999999999999999999",
                           "1e-99999999999999999999"};
    for (const char* e : edges) text(e);
    for (int i = 0; i < 30000; ++i) {
        // One to 30 digits, a point anywhere from before the first to after the last, and an
        // exponent from -350 to 349, so some texts overflow and some underflow. Each draw has its
        // own statement, which fixes their order.
        const int length = 1 + static_cast<int>(engine() % 30);
        std::string digits;
        for (int k = 0; k < length; ++k) digits += static_cast<char>('0' + engine() % 10);
        digits.insert(digits.begin() + static_cast<long>(engine() % (length + 1)), '.');
        text(digits + "e" + std::to_string(static_cast<int>(engine() % 700) - 350));
    }
    return 0;
}
