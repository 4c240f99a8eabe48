// The window renderer's text-cache hash built for a 32-bit target (the browser's wasm32, where
// size_t is 32 bits) with the undefined-behaviour sanitizer: a shift past the width of size_t,
// or any other undefined step, stops it with a report; keys differing in one part must still
// hash apart. Exit status 0 when all is well.
#include <cstdio>
#include <vector>

#include "platform/sdl/sdl_text_key.hpp"

int main() {
    using vantor::sdl::TextKey;
    const std::vector<TextKey> keys = {
        {false, 20, 0x000000ff, "Record"}, {true, 20, 0x000000ff, "Record"},
        {false, 21, 0x000000ff, "Record"}, {false, 20, 0xffffffff, "Record"},
        {false, 20, 0x000000ff, "record"}, {false, 1 << 20, 0x000000ff, "Record"}};
    std::vector<std::size_t> hashes;
    for (const TextKey& k : keys) hashes.push_back(vantor::sdl::TextKeyHash()(k));
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        for (std::size_t j = i + 1; j < hashes.size(); ++j) {
            if (hashes[i] == hashes[j]) {
                std::printf("keys %zu and %zu hash alike\n", i, j);
                return 1;
            }
        }
    }
    std::printf("%zu-bit size_t: %zu keys hash apart\n", sizeof(std::size_t) * 8, keys.size());
    return 0;
}
