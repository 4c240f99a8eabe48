// Overlays the platform draws over the app: the integer dialog, the message box, the social
// login's consent card and the house interstitial. They wait in one queue and show one at a
// time, oldest first; the one showing takes every press and key until it closes, so nothing
// under it reaches the app.
#pragma once

#include <SDL.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/sdl_renderer.hpp"

namespace vantor::sdl {

// A rectangle of the screen, in screen units; bounds included.
struct Box {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    bool contains(double px, double py) const {
        return w > 0 && px >= x && px <= x + w && py >= y && py <= y + h;
    }
    double cx() const { return x + w / 2; }
    double cy() const { return y + h / 2; }
};

class Overlay {
  public:
    virtual ~Overlay() = default;
    // Draws the overlay over everything else; also lays out what press() tests.
    virtual void draw(SdlRenderer& renderer) = 0;
    // A press anywhere on the screen; true once the overlay is finished.
    virtual bool press(double x, double y) = 0;
    // A key press; true once the overlay is finished.
    virtual bool key(SDL_Keycode) { return false; }
    // What the window is called while the overlay shows ("Question"), as a screen's title.
    virtual std::string_view title() const = 0;
};

class OverlayQueue {
  public:
    void open(std::unique_ptr<Overlay> overlay);
    bool isOpen() const { return !queue_.empty(); }
    std::size_t size() const { return queue_.size(); }
    // Hands the press to the overlay showing; false when none is (the press is the app's).
    bool press(double x, double y);
    // Hands the key to the overlay showing; false when none is.
    bool key(SDL_Keycode key);
    void draw(SdlRenderer& renderer);
    // The overlay showing, or null.
    Overlay* front() const { return queue_.empty() ? nullptr : queue_.front().get(); }
    // Bumped whenever what the overlays show may have changed.
    unsigned long changes() const { return changes_; }

  private:
    void finish(Overlay* done);

    std::deque<std::unique_ptr<Overlay>> queue_;
    unsigned long changes_ = 0;
};

// Asks for a whole number: typed (the field keeps every printable key as typed, Backspace takes
// the last back; Enter confirms, Escape cancels) or stepped with the - and + buttons or the Up
// and Down keys. Only an optional minus sign and digits confirm (shared::wholeNumber), as the
// nearest number in [min, max]; other text keeps the dialog open with a hint under the field,
// and empty text cannot be confirmed.
class IntegerDialog final : public Overlay {
  public:
    using Done = std::function<void(bool confirmed, int value)>;
    IntegerDialog(std::string prompt, int proposed, int min, int max, Done done);

    void draw(SdlRenderer& renderer) override;
    bool press(double x, double y) override;
    bool key(SDL_Keycode key) override;
    std::string_view title() const override { return "Question"; }

    // The field's text, as typed.
    const std::string& digits() const { return digits_; }
    // The hint under the field, or empty while there is none.
    std::string_view hint() const;
    const Box& okButton() const { return ok_; }
    const Box& cancelButton() const { return cancel_; }
    const Box& minusButton() const { return minus_; }
    const Box& plusButton() const { return plus_; }

  private:
    void type(char c);
    void step(int by);
    bool confirm();
    bool cancel();

    std::string prompt_;
    int min_;
    int max_;
    Done done_;
    std::string digits_;
    bool selected_ = true;  // the proposed number is replaced by the first key typed
    bool refused_ = false;  // the last try to confirm found no whole number
    Box ok_, cancel_, minus_, plus_;
};

// A message with an OK button; its answer is not reported.
class MessageBoxOverlay final : public Overlay {
  public:
    explicit MessageBoxOverlay(std::string text) : text_(std::move(text)) {}
    void draw(SdlRenderer& renderer) override;
    bool press(double x, double y) override;
    bool key(SDL_Keycode key) override;
    std::string_view title() const override { return "Message"; }
    const Box& okButton() const { return ok_; }

  private:
    std::string text_;
    Box ok_;
};

// Asks whether the app may post to the user's timeline with the permissions listed.
class ConsentOverlay final : public Overlay {
  public:
    using Done = std::function<void(bool allowed)>;
    ConsentOverlay(std::vector<std::string> permissions, Done done);
    void draw(SdlRenderer& renderer) override;
    bool press(double x, double y) override;
    bool key(SDL_Keycode key) override;
    std::string_view title() const override { return "Permission to Post"; }
    const Box& allowButton() const { return allow_; }
    const Box& denyButton() const { return deny_; }

  private:
    std::vector<std::string> permissions_;
    Done done_;
    Box allow_, deny_;
};

// The full-screen house advert with a round close button at its top right.
class InterstitialOverlay final : public Overlay {
  public:
    explicit InterstitialOverlay(std::function<void()> closed) : closed_(std::move(closed)) {}
    void draw(SdlRenderer& renderer) override;
    bool press(double x, double y) override;
    bool key(SDL_Keycode key) override;
    std::string_view title() const override { return "Advert"; }
    // The close button: centre and radius of the area a press closes it in.
    static constexpr double kCloseX = 586;
    static constexpr double kCloseY = 182;
    static constexpr double kCloseRadius = 44;

  private:
    std::function<void()> closed_;
};

}  // namespace vantor::sdl
