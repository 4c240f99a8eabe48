// A uniform random index drawn by a fixed algorithm, so that one seed makes the same choices on
// every platform. std::uniform_int_distribution would not do: libstdc++ and libc++ draw
// different numbers from the same engine.
#pragma once

#include <cstdint>
#include <random>

namespace vantor::base {

// An index in [0, count), each equally likely, from the engine's raw 64-bit output by Lemire's
// nearly divisionless method: the high half of output * count, redrawn while the low half falls
// in the biased remainder. libstdc++ draws the same way for a 64-bit engine, so runs recorded on
// the desktop before keep their choices. `count` 0 gives 0 and draws nothing; any other count draws
// at least once.
std::uint64_t uniformIndex(std::mt19937_64& engine, std::uint64_t count);

}  // namespace vantor::base
