// Overlays the platform draws over the app: the integer dialog, the message box, the social
// login's consent card and the house interstitial, and any other card the window lays over the
// screen. They wait in one queue and show one at a time, oldest first; the one showing takes
// every press and key until it closes, so nothing under it reaches the app.
//
// Each overlay also says what it shows as parts (OverlayPart): its texts, buttons, switches and
// fields in reading order. From them the queue moves the keyboard's focus (Tab, Shift+Tab; Enter
// or Space presses the focused button as a tap at its middle) and rings the focused part, and a
// screen reader meets the overlay as a modal dialog with one object per part (sdl_atspi_tree),
// the screen under it out of reach. An overlay needs no code of its own for either.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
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
    bool operator==(const Box&) const = default;
};

// One thing an overlay shows, as a screen reader and the keyboard meet it.
struct OverlayPart {
    enum class Kind {
        Text,     // words (a label)
        Heading,  // the heading of a part of the overlay
        Picture,  // a picture, named by what it shows
        Button,   // acts when pressed
        Switch,   // on or off, turned by a press (a check box)
        Field,    // a line of text the keyboard types into while it has the focus
    };
    Kind kind = Kind::Text;
    // Its words; a button's or switch's name; a field's label.
    std::string name;
    // Where it is drawn, as draw() laid it out; a press at its middle is what pressing it means.
    Box box{};
    // False while it is drawn but does not act (an OK greyed until something is typed).
    bool acts = true;
    // A switch's state.
    bool on = false;
    // A field's text as typed, and where in it the next key types (in bytes).
    std::string value{};
    std::size_t caret = 0;
    // A field whose text is not shown (a password): a screen reader hears dots.
    bool secret = false;
    // Words a screen reader says after the name (a question's whole text, beside its field).
    std::string description{};
    // What keeps the part one object while its name changes ("count"); empty: the name does.
    std::string id{};

    const std::string& key() const { return id.empty() ? name : id; }
    // Whether the keyboard's focus stops on it.
    bool focusable() const {
        return kind == Kind::Button || kind == Kind::Switch || kind == Kind::Field;
    }
};

class Overlay {
  public:
    virtual ~Overlay() = default;
    // Draws the overlay over everything else; also lays out what press() tests.
    virtual void draw(SdlRenderer& renderer) = 0;
    // A press anywhere on the screen; true once the overlay is finished.
    virtual bool press(double x, double y) = 0;
    // A key press that is not the keyboard's moving and pressing (the queue's: Tab, and Enter
    // or Space on a focused button or switch); true once the overlay is finished.
    virtual bool key(SDL_Keycode) { return false; }
    // The mouse wheel turned over it: `units` of screen to scroll, positive towards the end.
    virtual void scroll(double /*units*/) {}
    // Text typed while the overlay shows (SDL's text input, UTF-8: what the keys make in the
    // person's layout); true once the overlay is finished.
    virtual bool text(std::string_view) { return false; }
    // What the window is called while the overlay shows ("Question"), as a screen's title; the
    // dialog's name for a screen reader.
    virtual std::string_view title() const = 0;
    // What it shows, in reading order (top to bottom, then left to right), with the boxes the
    // last draw() laid out (empty before the first).
    virtual std::vector<OverlayPart> parts() const = 0;
    // The key() of the part the focus starts on; empty: the first that takes it.
    virtual std::string firstFocus() const { return {}; }

    // The key() of the part the keyboard's focus is on; empty when none takes the focus. The
    // queue sets it: on the first part that takes it when the overlay comes to the front.
    const std::string& focused() const { return focused_; }

  private:
    friend class OverlayQueue;
    std::string focused_;
};

class OverlayQueue {
  public:
    // Opens `overlay` behind any already open; `serial` numbers each overlay ever opened.
    void open(std::unique_ptr<Overlay> overlay);
    bool isOpen() const { return !queue_.empty(); }
    std::size_t size() const { return queue_.size(); }
    // Hands the press to the overlay showing (a press into a field moves the focus there
    // first); false when none is (the press is the app's).
    bool press(double x, double y);
    // Hands the key to the overlay showing, after the keyboard's own keys: Tab and Shift+Tab
    // move the focus over the parts that take it, Enter and Space on a button or switch press
    // it. False when no overlay shows.
    bool key(SDL_Keycode key, std::uint16_t modifiers = 0);
    // Hands the mouse wheel to the overlay showing; false when none is.
    bool scroll(double units);
    // Hands typed text to the overlay showing; false when none is.
    bool text(std::string_view typed);
    // What the overlay showing shows changed by itself (an answer that came later): the focus
    // goes where it now can be, and the next frame paints it.
    void changed();
    // Draws the overlay showing and the ring round its focused part.
    void draw(SdlRenderer& renderer);
    // The overlay showing, or null.
    Overlay* front() const { return queue_.empty() ? nullptr : queue_.front().get(); }
    // Which overlay shows: another one, even of the same kind, has another number; 0 for none.
    std::uint64_t frontSerial() const { return queue_.empty() ? 0 : serials_.front(); }
    // The focused part of the overlay showing, or nothing.
    std::optional<OverlayPart> focusedPart() const;
    // Bumped whenever what the overlays show may have changed.
    unsigned long changes() const { return changes_; }

  private:
    void finish(Overlay* done);
    // Puts the front overlay's focus on a part that takes it, if it is on none.
    void settleFocus();

    std::deque<std::unique_ptr<Overlay>> queue_;
    std::deque<std::uint64_t> serials_;
    std::uint64_t opened_ = 0;
    unsigned long changes_ = 0;
};

// The keyboard focus ring's colours and widths in screen units.
inline constexpr SDL_Color kFocusOuter{0x1d, 0x2b, 0x4f, 255};
inline constexpr SDL_Color kFocusInner{0xff, 0xff, 0xff, 255};
inline constexpr double kFocusOuterWidth = 4;
inline constexpr double kFocusInnerWidth = 2;

// The keyboard's focus ring round `box` (screen units), as the window draws it round a
// button: a navy band outside and a white one inside, just within the box.
void drawFocusRing(SdlRenderer& renderer, const Box& box);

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
    std::vector<OverlayPart> parts() const override;
    std::string firstFocus() const override { return std::string(kField); }
    static constexpr std::string_view kField = "field";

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
    Box ok_, cancel_, minus_, plus_, field_, promptBox_, hintBox_;
};

// A message with an OK button; its answer is not reported.
class MessageBoxOverlay final : public Overlay {
  public:
    explicit MessageBoxOverlay(std::string text) : text_(std::move(text)) {}
    void draw(SdlRenderer& renderer) override;
    bool press(double x, double y) override;
    bool key(SDL_Keycode key) override;
    std::string_view title() const override { return "Message"; }
    std::vector<OverlayPart> parts() const override;
    const Box& okButton() const { return ok_; }

  private:
    std::string text_;
    Box textBox_;
    Box ok_;
};

// Asks whether the app may share the user's record, saying in words what Allow does
// (shared::kConsentQuestion, shared::kConsentExplains).
class ConsentOverlay final : public Overlay {
  public:
    using Done = std::function<void(bool allowed)>;
    explicit ConsentOverlay(Done done);
    void draw(SdlRenderer& renderer) override;
    bool press(double x, double y) override;
    bool key(SDL_Keycode key) override;
    std::string_view title() const override { return "Permission to Post"; }
    std::vector<OverlayPart> parts() const override;
    const Box& allowButton() const { return allow_; }
    const Box& denyButton() const { return deny_; }

  private:
    Done done_;
    Box allow_, deny_;
    Box titleBox_, askBox_;
};

// The full-screen house advert with a round close button at its top right.
class InterstitialOverlay final : public Overlay {
  public:
    explicit InterstitialOverlay(std::function<void()> closed) : closed_(std::move(closed)) {}
    void draw(SdlRenderer& renderer) override;
    bool press(double x, double y) override;
    bool key(SDL_Keycode key) override;
    std::string_view title() const override { return "Advert"; }
    std::vector<OverlayPart> parts() const override;
    // What the advert's picture says.
    static constexpr std::string_view kWords = "Vantor Chest Workout Full Version";
    // The close button: centre and radius of the area a press closes it in.
    static constexpr double kCloseX = 586;
    static constexpr double kCloseY = 182;
    static constexpr double kCloseRadius = 44;

  private:
    std::function<void()> closed_;
};

}  // namespace vantor::sdl
