#include "platform/sdl/sdl_dialogs.hpp"

#include <memory>
#include <string>

#include "app/text_limit.hpp"

namespace vantor::sdl {

int DesktopDialogs::askInteger(std::string_view prompt, int proposed) {
    const int id = nextId_++;
    overlays_.open(std::make_unique<IntegerDialog>(
        limitText(prompt), proposed, kDialogMin, kDialogMax, [this, id](bool confirmed, int value) {
            emit_(DialogAnswer{id, confirmed, value});
        }));
    return id;
}

void DesktopDialogs::messageBox(std::string_view text) {
    overlays_.open(std::make_unique<MessageBoxOverlay>(limitText(text)));
}

}  // namespace vantor::sdl
