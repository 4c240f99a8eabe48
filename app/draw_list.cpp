/*
 * Records draw calls as commands that own their strings, so a frame can be compared or replayed
 * after the caller's text is gone.
 */
#include "app/draw_list.hpp"

namespace vantor {

void DrawList::text(Font font, double x, double y, Align align, Color color,
                    std::string_view text) {
    commands_.push_back({DrawCommand::Kind::Text, font, align, color, x, y, std::string(text), 0});
}

void DrawList::image(std::string_view name, int frame, double x, double y) {
    // The font, alignment and color mean nothing for an image; fixed values keep them from making
    // two equal image draws compare unequal.
    commands_.push_back({DrawCommand::Kind::Image, Font::Text, Align::Center, Color::Black, x, y,
                         std::string(name), frame});
}

void replay(const DrawCommand& c, Renderer& target) {
    if (c.kind == DrawCommand::Kind::Text) {
        target.text(c.font, c.x, c.y, c.align, c.color, c.text);
    } else {
        target.image(c.text, c.frame, c.x, c.y);
    }
}

void DrawList::replay(Renderer& target) const {
    // The qualifier is needed because the member replay hides the free function of that name.
    for (const DrawCommand& c : commands_) vantor::replay(c, target);
}

}  // namespace vantor
