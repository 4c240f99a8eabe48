// One frame's draw calls as data. Every backend records the app's draws into a DrawList: the
// simulator prints it (`show`), a window compares it with what it shows to skip unchanged frames
// and replays it into its real renderer, and screenshots are drawn from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/platform.hpp"

namespace vantor {

// One draw call, as the app made it.
struct DrawCommand {
    enum class Kind { Text, Image };
    Kind kind = Kind::Text;
    Font font = Font::Text;
    Align align = Align::Center;
    Color color = Color::Black;
    double x = 0;
    double y = 0;
    std::string text;  // the text, or the image name
    int frame = 0;     // image frame
    bool operator==(const DrawCommand&) const = default;
};

// Makes the one call `c` stands for on `target`.
void replay(const DrawCommand& c, Renderer& target);

class DrawList final : public Renderer {
  public:
    void text(Font font, double x, double y, Align align, Color color,
              std::string_view text) override;
    void image(std::string_view name, int frame, double x, double y) override;

    void clear() { commands_.clear(); }
    void swap(DrawList& other) noexcept { commands_.swap(other.commands_); }
    const std::vector<DrawCommand>& commands() const { return commands_; }
    // Makes the same calls on `target`, in order.
    void replay(Renderer& target) const;
    bool operator==(const DrawList& other) const { return commands_ == other.commands_; }

  private:
    std::vector<DrawCommand> commands_;
};

}  // namespace vantor
