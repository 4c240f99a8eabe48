/*
 * Both kinds of box become overlays handed to the queue; the dialog's callback carries its id to
 * answer() through `this`, which must outlive a dialog still able to answer.
 */
#include "platform/sdl/sdl_dialogs.hpp"

#include <memory>
#include <string>

#include "app/text_limit.hpp"

namespace vantor::sdl {

void DesktopDialogs::openInteger(int id, std::string_view prompt, int proposed) {
    overlays_.open(std::make_unique<IntegerDialog>(
        limitText(prompt), proposed, kDialogMin, kDialogMax,
        [this, id](bool confirmed, int value) { answer(id, confirmed, value); }));
}

void DesktopDialogs::messageBox(std::string_view text) {
    overlays_.open(std::make_unique<MessageBoxOverlay>(limitText(text)));
}

}  // namespace vantor::sdl
