// The window as a screen reader meets it, as plain data that the AT-SPI bridge (sdl_atspi)
// mirrors object for object: an application with one frame, named as the window, that holds the
// screen (a filler with the screen's title, then its texts and buttons in reading order) and a
// notification that shows what is announced. While an overlay shows, a modal dialog with one
// object per part of the overlay stands in the frame in the screen's place: the screen is out of
// reach until the dialog closes, and then it comes back as it was, the focus where it was.
//
// Objects live as long as what they stand for: a text whose words change (the rest's seconds)
// keeps its object and changes its name; a button still there on the next screen keeps its
// object; a new screen's title is a new object. Every change is told, in the order a screen
// reader must hear it: objects are added before the focus moves to them, and removed only after
// the focus has left them, and forgotten (defunct) a while later still: a screen reader hears of
// a change some moments after it was made, and asks the objects it knew then. A screen reader
// spends a while on every change it hears, so a change costs as few as it can: a dialog comes
// and goes as one object, the screen with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/describe.hpp"
#include "platform/sdl/sdl_overlays.hpp"

namespace vantor::sdl {

// What the window shows at one moment.
struct AccessView {
    // The window's title, which names the frame.
    std::string frameName;
    // The app's screen.
    Description screen;
    // The button the keyboard's ring is on (its index among screen.buttons()), or none: the
    // screen's title then has the focus.
    std::optional<std::size_t> focusedButton;
    // The overlay showing (OverlayQueue::frontSerial(); 0: none), its title, parts and the
    // key() of its focused part.
    std::uint64_t overlay = 0;
    std::string overlayTitle;
    std::vector<OverlayPart> overlayParts;
    std::string overlayFocus;
    // Words to be said now (app/describe.hpp's announcement); empty: nothing new.
    std::string announce;
    // Whether the window has the desktop's focus.
    bool active = true;
    // Seconds on a steady clock: what the tree no longer holds is forgotten kRetireSeconds after
    // it went.
    double now = 0;
};

// Where the screen lies on the desktop: the point (x, y) in screen units is at
// (left + x * scale, top + y * scale) in desktop pixels; the window's own corner is at
// (windowLeft, windowTop).
struct ScreenPlace {
    double left = 0;
    double top = 0;
    double scale = 1;
    double windowLeft = 0;
    double windowTop = 0;
    bool operator==(const ScreenPlace&) const = default;
};

class AccessTree {
  public:
    using Id = std::uint32_t;
    static constexpr Id kNone = 0;
    static constexpr Id kApplication = 1;
    static constexpr Id kFrame = 2;
    static constexpr Id kNotification = 3;
    static constexpr Id kScreen = 4;

    enum class Role {
        Application,
        Frame,
        Dialog,
        Filler,  // what holds the screen's objects
        Label,
        Heading,
        Image,
        Button,
        RadioButton,  // one choice of a group (a level, a difficulty)
        CheckBox,     // a switch
        Text,         // a field that is typed into
        PasswordText,
        Notification,
    };
    // The states that change while an object lives.
    enum class State { Sensitive, Focused, Checked, Showing, Active };

    struct Object {
        Id id = kNone;
        Role role = Role::Label;
        std::string name;
        std::string description;
        Id parent = kNone;
        std::vector<Id> children;
        // Where it is drawn, in screen units.
        Box extents{};
        bool sensitive = true;  // it acts (or, for a text, it is there to be read)
        bool focusable = false;
        bool focused = false;
        bool checked = false;  // a radio button's or check box's state
        bool showing = true;
        bool active = false;  // the frame, while the window has the desktop's focus
        // A field's text as a screen reader reads it (a secret one as dots), and the caret's
        // place in it, in characters.
        std::string text;
        std::size_t caret = 0;
        // Where pressing it presses, as a tap there (buttons, choices, switches).
        std::optional<Point> press;

        bool checkable() const { return role == Role::RadioButton || role == Role::CheckBox; }
        bool editable() const { return role == Role::Text || role == Role::PasswordText; }
        bool window() const { return role == Role::Frame; }
    };

    // What changed, told as it happens.
    class Events {
      public:
        virtual ~Events() = default;
        // A new object, complete with its children (when it is a dialog); it is added to a
        // parent next.
        virtual void made(Id) {}
        virtual void added(Id /*parent*/, std::size_t /*index*/, Id /*child*/) {}
        virtual void removed(Id /*parent*/, std::size_t /*index*/, Id /*child*/) {}
        // The object stands for nothing any more; it is in no parent's children.
        virtual void forgotten(Id) {}
        virtual void renamed(Id) {}
        virtual void stateChanged(Id, State, bool /*on*/) {}
        // A field's text: `text` taken out or put in at `offset` (characters).
        virtual void textRemoved(Id, std::size_t /*offset*/, std::string_view /*text*/) {}
        virtual void textInserted(Id, std::size_t /*offset*/, std::string_view /*text*/) {}
        virtual void caretMoved(Id, std::size_t /*offset*/) {}
        // The frame became the window the person is in (the desktop's focus), or stopped being it.
        virtual void activated(Id /*window*/, bool /*active*/) {}
    };

    AccessTree();

    // Brings the tree to `view`, telling every change to `events`.
    void update(const AccessView& view, Events& events);

    // How long an object the tree no longer holds lives on.
    static constexpr double kRetireSeconds = 2;

    // The object, or null when there is none of that id (any more).
    const Object* find(Id id) const;
    // The object with the focus.
    Id focus() const { return focus_; }

  private:
    // An object of the screen or the dialog, with what tells it apart from its neighbours.
    struct Entry {
        Id id = kNone;
        int kind = 0;
        std::string key;
        Rect rect{};
    };

    // A new object, told to `events` (made) once it is complete.
    Object& make(Role role, std::string name);
    Object& at(Id id) { return objects_.at(id); }
    // Matches `wanted` against `had`: each wanted entry takes the id of the one it stands for
    // (or kNone).
    static void match(const std::vector<Entry>& had, std::vector<Entry>& wanted);
    void screenObjects(const AccessView& view, Events& events);
    void dialogObjects(const AccessView& view, Events& events);
    void setName(Object& o, const std::string& name, Events& events);
    void setState(Object& o, State state, bool on, Events& events);
    void setText(Object& o, const std::string& text, std::size_t caret, Events& events);
    // Adds what `want` holds and `parent` lacks, in `want`'s order.
    void addChildren(Id parent, const std::vector<Id>& want, Events& events);
    // Removes what `parent` holds and `want` lacks.
    void removeChildren(Id parent, const std::vector<Id>& want, Events& events);
    void forget(Id id, Events& events);

    std::map<Id, Object> objects_;
    Id next_ = kScreen + 1;
    Id focus_ = kNone;
    // The screen's objects: its title (a new one for each screen), then its items.
    long titled_ = -1;
    Id title_ = kNone;
    std::vector<Entry> screen_;
    // The dialog of the overlay showing.
    std::uint64_t overlay_ = 0;
    Id dialog_ = kNone;
    std::vector<Entry> parts_;
    // Objects no longer in the tree, and when they went.
    std::map<Id, double> retired_;
};

}  // namespace vantor::sdl
