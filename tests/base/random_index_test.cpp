// The fixed random draw: uniform over its range, and the same stream of choices as libstdc++'s
// std::uniform_int_distribution gives for the same 64-bit engine, so seeded runs recorded before
// it replaced the library's draw still replay.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "base/random_index.hpp"

namespace vantor {
namespace {

TEST(UniformIndex, StaysInRangeAndReachesEveryIndex) {
    std::mt19937_64 engine(1);
    for (std::uint64_t count : {1u, 2u, 3u, 16u, 1000u}) {
        std::vector<int> seen(count, 0);
        for (int i = 0; i < 20000; ++i) {
            const std::uint64_t index = base::uniformIndex(engine, count);
            ASSERT_LT(index, count);
            ++seen[index];
        }
        if (count <= 16) {
            for (int hits : seen) EXPECT_GT(hits, 20000 / static_cast<int>(count) / 2);
        }
    }
    EXPECT_EQ(base::uniformIndex(engine, 0), 0u);
}

TEST(UniformIndex, HugeCountsNeedTheFullProduct) {
    // A count above 2^32 exercises the high halves of the 64 x 64 bit product.
    std::mt19937_64 engine(3);
    const std::uint64_t count = (std::uint64_t{1} << 63) + 12345;
    for (int i = 0; i < 1000; ++i) EXPECT_LT(base::uniformIndex(engine, count), count);
}

#if defined(__GLIBCXX__)
TEST(UniformIndex, DrawsWhatLibstdcxxDraws) {
    for (std::uint64_t seed : {0u, 7u, 42u, 123456789u}) {
        for (std::uint64_t count :
             {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3}, std::uint64_t{16},
              std::uint64_t{1000}, std::uint64_t{0x100000001}, ~std::uint64_t{0} / 3}) {
            std::mt19937_64 ours(seed);
            std::mt19937_64 theirs(seed);
            std::uniform_int_distribution<std::uint64_t> library(0, count - 1);
            for (int i = 0; i < 200; ++i) {
                ASSERT_EQ(base::uniformIndex(ours, count), library(theirs))
                    << "seed " << seed << " count " << count << " draw " << i;
            }
        }
    }
}
#endif

}  // namespace
}  // namespace vantor
