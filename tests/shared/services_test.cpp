// The small services both real backends share.
#include <gtest/gtest.h>

#include <vector>

#include "platform/shared/services.hpp"

namespace vantor::shared {
namespace {

TEST(SystemRandomTest, ChoosesEveryIndexOfTheRange) {
    SystemRandom random;
    std::vector<int> seen(3);
    for (int i = 0; i < 300; ++i) {
        const std::size_t k = random.choose(3);
        ASSERT_LT(k, 3u);
        ++seen[k];
    }
    for (int n : seen) EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace vantor::shared
