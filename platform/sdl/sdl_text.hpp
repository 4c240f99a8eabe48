// How the window's texts are given and where their fonts come from.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform.hpp"

namespace vantor::sdl {

// A face and size of DejaVu Sans, in screen units, and a colour: how the platform's own drawings
// (image labels, overlays) give text.
struct TextStyle {
    bool bold = false;
    int size = 20;
    SDL_Color color{0, 0, 0, 255};
};

// The style of one of the app's four fonts in black or white.
TextStyle appTextStyle(Font font, Color color);

// The DejaVu Sans file of the regular or bold face (empty when none): where Debian's
// fonts-dejavu-core puts it, or else the one fontconfig picks (fontconfig is started only then).
const std::string& fontFile(bool bold);

// The bytes of a font file, mapped once for the whole process and kept for as long as it runs
// (fonts opened from them refer to them); empty, with `why` set, when the file cannot be read or
// is not a regular file.
std::optional<std::string_view> fontBytes(const std::filesystem::path& file, std::string& why);

}  // namespace vantor::sdl
