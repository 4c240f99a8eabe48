// What the renderer's cache of rasterised texts is keyed by, and its hash. Kept free of SDL so
// the hash can be built and checked on its own, on 32-bit targets too (size_t is 32 bits in the
// browser): it is combined in a fixed 64-bit width and only folded to size_t at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantor::sdl {

struct TextKey {
    bool bold = false;
    int pixels = 0;          // the font's size in pixels
    std::uint32_t rgba = 0;  // the colour, packed
    std::string text;
    bool operator==(const TextKey&) const = default;
};

struct TextKeyHash {
    std::size_t operator()(const TextKey& k) const noexcept {
        std::uint64_t h = std::hash<std::string_view>()(k.text);
        const std::uint64_t style = (std::uint64_t{static_cast<std::uint32_t>(k.pixels)} << 33) ^
                                    (std::uint64_t{k.rgba} << 1) ^ (k.bold ? 1u : 0u);
        h ^= style + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
};

}  // namespace vantor::sdl
