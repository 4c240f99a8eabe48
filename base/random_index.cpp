#include "base/random_index.hpp"

namespace vantor::base {

namespace {

// The 128-bit product of two 64-bit numbers as its high and low halves, from 32-bit pieces, so
// that it needs no 128-bit integer type (32-bit targets have none).
struct Product {
    std::uint64_t high;
    std::uint64_t low;
};

Product multiply(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xffffffffu;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xffffffffu;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highHigh = aHigh * bHigh;
    const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xffffffffu) + lowHigh;
    return {highHigh + (highLow >> 32) + (middle >> 32), (middle << 32) | (lowLow & 0xffffffffu)};
}

}  // namespace

std::uint64_t uniformIndex(std::mt19937_64& engine, std::uint64_t count) {
    if (count == 0) return 0;
    Product p = multiply(engine(), count);
    if (p.low < count) {
        const std::uint64_t threshold = (0 - count) % count;
        while (p.low < threshold) p = multiply(engine(), count);
    }
    return p.high;
}

}  // namespace vantor::base
