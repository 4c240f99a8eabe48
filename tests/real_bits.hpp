// A real's 64 bits and back, for the tests that hold reals to their exact bits. By memcpy: the
// browser build's C++ library has no std::bit_cast.
#pragma once

#include <cstdint>
#include <cstring>

namespace vantor::test {

inline double realFromBits(std::uint64_t bits) {
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline std::uint64_t bitsOfReal(double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return bits;
}

}  // namespace vantor::test
