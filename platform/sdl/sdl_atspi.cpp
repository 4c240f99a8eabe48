/*
 * Shows the window's AccessTree to assistive programs: each tree object gets an ATK object, and
 * the ATK bridge carries its answers and signals over AT-SPI. Questions arrive through the ATK
 * function tables, which look the id up in the tree of the one Live; changes leave when show()
 * updates the tree and Signals turns its events into ATK signals. Until start() succeeds, show(),
 * key() and place() do nothing; gLive and gRoot stay set from then until the bridge is destroyed.
 * Without VANTOR_ATSPI the same methods are empty and start() returns false.
 */
#include "platform/sdl/sdl_atspi.hpp"

#ifdef VANTOR_ATSPI

#include <atk-bridge.h>
#include <atk/atk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <unordered_map>

namespace vantor::sdl {

namespace {

using Tree = AccessTree;
using Id = Tree::Id;

// [SECTION] The objects: one GObject each, holding only its id; everything it says is read from
// the tree. Four types, by the interfaces they answer: every object has a place on the screen
// (AtkComponent); buttons, choices and switches act (AtkAction); texts are read as text
// (AtkText); the frame is a window (AtkWindow).

struct Node {
    // Must stay first: GObject treats a pointer to the instance as a pointer to its parent, and
    // idOf() casts back on that ground.
    AtkObject parent;
    Id id;
};
struct NodeClass {
    AtkObjectClass parent;
};

// What the objects read: the bridge running now (one a process).
struct Live {
    Tree tree;
    // Holds one reference to each object, taken in made() and given back in forgotten(), in ~Impl
    // or when start() fails.
    std::unordered_map<Id, AtkObject*> objects;
    AccessBridge::PressFn press;
    ScreenPlace place;
};
// Not owned here: AccessBridge::Impl owns the Live. While this is null every lookup below finds
// nothing, and objects that others still hold answer as defunct.
Live* gLive = nullptr;
AtkObject* gRoot = nullptr;

// Takes any of the ATK pointer types (object, component, action, text), as they all point to the
// same instance.
Id idOf(gpointer p) {
    return reinterpret_cast<Node*>(p)->id;
}

// Null when no bridge runs or the tree no longer has the id. The callers test it first, and a
// result that is not null also proves that gLive is set, which is why they then use gLive
// unchecked.
const Tree::Object* objectOf(gpointer p) {
    return gLive != nullptr ? gLive->tree.find(idOf(p)) : nullptr;
}

AtkObject* atkOf(Id id) {
    if (gLive == nullptr) return nullptr;
    const auto it = gLive->objects.find(id);
    return it == gLive->objects.end() ? nullptr : it->second;
}

gint nChildren(AtkObject* o) {
    const Tree::Object* t = objectOf(o);
    return t != nullptr ? static_cast<gint>(t->children.size()) : 0;
}

// ATK expects the caller to own the child it gets, hence the added reference; parentOf() hands out
// a borrowed pointer instead.
AtkObject* refChild(AtkObject* o, gint i) {
    const Tree::Object* t = objectOf(o);
    if (t == nullptr || i < 0 || static_cast<std::size_t>(i) >= t->children.size()) return nullptr;
    AtkObject* child = atkOf(t->children[static_cast<std::size_t>(i)]);
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

AtkObject* parentOf(AtkObject* o) {
    const Tree::Object* t = objectOf(o);
    return t != nullptr ? atkOf(t->parent) : nullptr;
}

gint indexInParent(AtkObject* o) {
    const Tree::Object* t = objectOf(o);
    if (t == nullptr) return -1;
    const Tree::Object* parent = gLive->tree.find(t->parent);
    // The application has no parent in the tree, yet counts as the first child of the desktop; any
    // other object without a parent has no index.
    if (parent == nullptr) return t->id == Tree::kApplication ? 0 : -1;
    for (std::size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i] == t->id) return static_cast<gint>(i);
    return -1;  // out of reach while a dialog shows
}

// Builds a new set at each call, which the caller owns. The pairs set together here (visible and
// showing, enabled and sensitive) must match those that Signals::stateChanged() announces, or a
// listener's picture drifts from what it reads.
AtkStateSet* refStates(AtkObject* o) {
    AtkStateSet* set = atk_state_set_new();
    const Tree::Object* t = objectOf(o);
    if (t == nullptr) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    const auto add = [set](AtkStateType s) { atk_state_set_add_state(set, s); };
    if (t->showing) {
        add(ATK_STATE_VISIBLE);
        add(ATK_STATE_SHOWING);
    }
    if (t->sensitive) {
        add(ATK_STATE_ENABLED);
        add(ATK_STATE_SENSITIVE);
    }
    if (t->focusable) add(ATK_STATE_FOCUSABLE);
    if (t->focused) add(ATK_STATE_FOCUSED);
    // Checkable says that the object can be checked at all, checked that it is so now; both are
    // needed to tell an unchecked box from a plain button.
    if (t->checkable()) add(ATK_STATE_CHECKABLE);
    if (t->checked) add(ATK_STATE_CHECKED);
    if (t->active) add(ATK_STATE_ACTIVE);
    if (t->role == Tree::Role::Dialog) add(ATK_STATE_MODAL);
    if (t->window()) add(ATK_STATE_RESIZABLE);
    if (t->editable()) {
        add(ATK_STATE_EDITABLE);
        add(ATK_STATE_SINGLE_LINE);
    }
    if (t->role == Tree::Role::Label || t->role == Tree::Role::Heading) add(ATK_STATE_MULTI_LINE);
    return set;
}

const gchar* descriptionOf(AtkObject* o) {
    const Tree::Object* t = objectOf(o);
    return t != nullptr ? t->description.c_str() : "";
}

gpointer gParentClass = nullptr;

// Runs once for each of the registered types and gives them the same functions. Name and role have
// none here: ATK's defaults read them from the AtkObject's own fields, which made() and renamed()
// fill.
void classInit(gpointer klass, gpointer) {
    if (gParentClass == nullptr) gParentClass = g_type_class_peek_parent(klass);
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = nChildren;
    atk->ref_child = refChild;
    atk->get_parent = parentOf;
    atk->get_index_in_parent = indexInParent;
    atk->ref_state_set = refStates;
    atk->get_description = descriptionOf;
}

// The place: screen units to desktop (or window) pixels.
void extentsOf(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType coords) {
    const Tree::Object* t = objectOf(c);
    if (t == nullptr) {
        *x = *y = *w = *h = -1;
        return;
    }
    // With left 100, windowLeft 90, scale 2 and an object at x 10, the desktop x is 100 + 20 = 120
    // and the window x is 10 + 20 = 30. The size is the same in both.
    const ScreenPlace& p = gLive->place;
    const double left = coords == ATK_XY_WINDOW ? p.left - p.windowLeft : p.left;
    const double top = coords == ATK_XY_WINDOW ? p.top - p.windowTop : p.top;
    *x = static_cast<gint>(std::lround(left + t->extents.x * p.scale));
    *y = static_cast<gint>(std::lround(top + t->extents.y * p.scale));
    *w = static_cast<gint>(std::lround(t->extents.w * p.scale));
    *h = static_cast<gint>(std::lround(t->extents.h * p.scale));
}

// An object the tree no longer has counts as a widget.
AtkLayer layerOf(AtkComponent* c) {
    const Tree::Object* t = objectOf(c);
    return t != nullptr && t->window() ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void componentInit(gpointer iface, gpointer) {
    auto* c = static_cast<AtkComponentIface*>(iface);
    c->get_extents = extentsOf;
    c->get_layer = layerOf;
}

// Acts by handing the object's press point to the function given to start(). TRUE says that the
// press was handed on, not what came of it. There is one action at most, so any index but 0 fails.
gboolean doAction(AtkAction* a, gint i) {
    const Tree::Object* t = objectOf(a);
    if (i != 0 || t == nullptr || !t->press || !gLive->press) return FALSE;
    gLive->press(t->press->x, t->press->y);
    return TRUE;
}
gint nActions(AtkAction* a) {
    const Tree::Object* t = objectOf(a);
    return t != nullptr && t->press ? 1 : 0;
}
const gchar* actionName(AtkAction*, gint i) {
    return i == 0 ? "click" : nullptr;
}

void actionInit(gpointer iface, gpointer) {
    auto* a = static_cast<AtkActionIface*>(iface);
    a->do_action = doAction;
    a->get_n_actions = nActions;
    a->get_name = actionName;
}

// A text's words: a field's text, or a label's name.
const std::string& wordsOf(const Tree::Object& t) {
    return t.editable() ? t.text : t.name;
}

// The characters of UTF-8 `s` from `start` to `end` (end -1: to the end).
gchar* slice(const std::string& s, gint start, gint end) {
    // Offsets count characters, not bytes: "né" is 3 bytes but 2 characters, so start 1 and end -1
    // give "é". Offsets outside the text are pulled in and a start past the end gives an empty
    // string, as g_utf8_substring checks neither. The caller frees the result.
    const glong n = g_utf8_strlen(s.c_str(), static_cast<gssize>(s.size()));
    if (end < 0 || end > n) end = static_cast<gint>(n);
    if (start < 0) start = 0;
    if (start > end) start = end;
    return g_utf8_substring(s.c_str(), start, end);
}

// An object that is gone reads as empty text, not as null.
gchar* textOf(AtkText* text, gint start, gint end) {
    const Tree::Object* t = objectOf(text);
    return slice(t != nullptr ? wordsOf(*t) : std::string(), start, end);
}

gint characterCount(AtkText* text) {
    const Tree::Object* t = objectOf(text);
    if (t == nullptr) return 0;
    const std::string& w = wordsOf(*t);
    return static_cast<gint>(g_utf8_strlen(w.c_str(), static_cast<gssize>(w.size())));
}

// Only editable fields have a caret; a label reports 0.
gint caretOf(AtkText* text) {
    const Tree::Object* t = objectOf(text);
    return t != nullptr && t->editable() ? static_cast<gint>(t->caret) : 0;
}

gunichar characterAt(AtkText* text, gint offset) {
    const Tree::Object* t = objectOf(text);
    // The bound must be tested before the pointer is moved, since g_utf8_offset_to_pointer does
    // not stop at the end of the string.
    if (t == nullptr || offset < 0 || offset >= characterCount(text)) return 0;
    const std::string& w = wordsOf(*t);
    return g_utf8_get_char(g_utf8_offset_to_pointer(w.c_str(), offset));
}

// The texts are one line each: a character is a character, anything longer the whole line.
gchar* stringAt(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                gint* end) {
    // In "abc", character 1 gives the range 1 to 2 and "b"; an offset of 5 is clamped to 3 and
    // gives the empty range 3 to 3. Word, sentence, line and paragraph all give 0 to 3.
    const gint n = characterCount(text);
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        *start = std::clamp(offset, 0, n);
        *end = std::min(*start + 1, n);
    } else {
        *start = 0;
        *end = n;
    }
    return textOf(text, *start, *end);
}

// Serves the older boundary calls through stringAt(): every boundary but a character's becomes a
// line, which there means the whole text.
gchar* textAt(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    return stringAt(
        text, offset,
        boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR : ATK_TEXT_GRANULARITY_LINE,
        start, end);
}

gint noSelections(AtkText*) {
    return 0;
}

// One run of text without attributes, the whole text.
AtkAttributeSet* runAttributes(AtkText* text, gint, gint* start, gint* end) {
    *start = 0;
    *end = characterCount(text);
    // A null set is ATK's empty list, so there is nothing to free.
    return nullptr;
}

void textInit(gpointer iface, gpointer) {
    auto* t = static_cast<AtkTextIface*>(iface);
    t->get_text = textOf;
    t->get_character_count = characterCount;
    t->get_caret_offset = caretOf;
    t->get_character_at_offset = characterAt;
    t->get_string_at_offset = stringAt;
    t->get_text_at_offset = textAt;
    t->get_n_selections = noSelections;
    t->get_run_attributes = runAttributes;
}

// AtkWindow consists of signals and has no functions to fill in; the type still has to implement
// it so that those signals can be emitted on it.
void windowInit(gpointer, gpointer) {}

// The values index both arrays in typeOf(), so order and count must agree with them.
enum class Kind { Plain, Acting, Text, Window };

// GObject types are registered for the life of the process and a name can be taken only once, so
// each is made at first use and then kept. A bridge started after another has ended gets the same
// types.
GType typeOf(Kind kind) {
    static GType types[4] = {0, 0, 0, 0};
    GType& type = types[static_cast<int>(kind)];
    if (type != 0) return type;
    static const char* const names[4] = {"VantorAccessible", "VantorAccessibleActing",
                                         "VantorAccessibleText", "VantorAccessibleWindow"};
    GTypeInfo info{};
    info.class_size = sizeof(NodeClass);
    info.class_init = classInit;
    // Reserves room for the id behind the AtkObject; with the parent's size, writing the id would
    // run past the instance.
    info.instance_size = sizeof(Node);
    type = g_type_register_static(ATK_TYPE_OBJECT, names[static_cast<int>(kind)], &info,
                                  GTypeFlags(0));
    const auto implement = [](GType t, GType iface, GInterfaceInitFunc init) {
        GInterfaceInfo i{};
        i.interface_init = init;
        g_type_add_interface_static(t, iface, &i);
    };
    implement(type, ATK_TYPE_COMPONENT, componentInit);
    if (kind == Kind::Acting) implement(type, ATK_TYPE_ACTION, actionInit);
    if (kind == Kind::Text) implement(type, ATK_TYPE_TEXT, textInit);
    if (kind == Kind::Window) implement(type, ATK_TYPE_WINDOW, windowInit);
    return type;
}

// Picks which interfaces an object answers. The type is fixed when the object is made, so a role
// moved to another kind here takes effect only for objects made later.
Kind kindOf(Tree::Role role) {
    using Role = Tree::Role;
    switch (role) {
        case Role::Frame:
            return Kind::Window;
        case Role::Button:
        case Role::RadioButton:
        case Role::CheckBox:
            return Kind::Acting;
        case Role::Label:
        case Role::Heading:
        case Role::Text:
        case Role::PasswordText:
            return Kind::Text;
        case Role::Application:
        case Role::Dialog:
        case Role::Filler:
        case Role::Image:
        case Role::Notification:
            return Kind::Plain;
    }
    return Kind::Plain;
}

// There is no default case, so that compiler warnings can point out a role added to the tree but
// not here.
AtkRole atkRole(Tree::Role role) {
    using Role = Tree::Role;
    switch (role) {
        case Role::Application:
            return ATK_ROLE_APPLICATION;
        case Role::Frame:
            return ATK_ROLE_FRAME;
        case Role::Dialog:
            return ATK_ROLE_DIALOG;
        case Role::Filler:
            return ATK_ROLE_FILLER;
        case Role::Label:
            return ATK_ROLE_LABEL;
        case Role::Heading:
            return ATK_ROLE_HEADING;
        case Role::Image:
            return ATK_ROLE_IMAGE;
        case Role::Button:
            return ATK_ROLE_PUSH_BUTTON;
        case Role::RadioButton:
            return ATK_ROLE_RADIO_BUTTON;
        case Role::CheckBox:
            return ATK_ROLE_CHECK_BOX;
        case Role::Text:
            return ATK_ROLE_ENTRY;
        case Role::PasswordText:
            return ATK_ROLE_PASSWORD_TEXT;
        case Role::Notification:
            return ATK_ROLE_NOTIFICATION;
    }
    return ATK_ROLE_UNKNOWN;
}

AtkStateType atkState(Tree::State state) {
    switch (state) {
        case Tree::State::Sensitive:
            return ATK_STATE_SENSITIVE;
        case Tree::State::Focused:
            return ATK_STATE_FOCUSED;
        case Tree::State::Checked:
            return ATK_STATE_CHECKED;
        case Tree::State::Showing:
            return ATK_STATE_SHOWING;
        case Tree::State::Active:
            return ATK_STATE_ACTIVE;
    }
    return ATK_STATE_INVALID;
}

// [SECTION] The tree's changes, as ATK signals the bridge turns into AT-SPI events.

class Signals final : public Tree::Events {
  public:
    explicit Signals(Live& live) : live_(live) {}

    // The tree must already hold the id, as its entry is used without a check. Kind and role are
    // set here and by no other handler.
    void made(Id id) override {
        const Tree::Object* t = live_.tree.find(id);
        auto* o = ATK_OBJECT(g_object_new(typeOf(kindOf(t->role)), nullptr));
        reinterpret_cast<Node*>(o)->id = id;
        // Set quietly: nobody knows the object yet.
        o->role = atkRole(t->role);
        // A copy, because the AtkObject frees its name when it goes.
        o->name = g_strdup(t->name.c_str());
        live_.objects[id] = o;
    }
    // Both objects must have been made before this, as the signal carries the child itself.
    void added(Id parent, std::size_t index, Id child) override {
        g_signal_emit_by_name(atkOf(parent), "children-changed::add", static_cast<guint>(index),
                              atkOf(child));
    }
    // Has to come before forgotten() for the same child, or the signal would carry null.
    void removed(Id parent, std::size_t index, Id child) override {
        g_signal_emit_by_name(atkOf(parent), "children-changed::remove", static_cast<guint>(index),
                              atkOf(child));
    }
    void forgotten(Id id) override {
        const auto it = live_.objects.find(id);
        if (it == live_.objects.end()) return;
        AtkObject* o = it->second;
        // Taken out of the map first, so that atkOf() no longer finds it while its end is
        // announced. The reference goes last, as the announcement needs the object; if someone
        // else holds one too, the object lives on without an entry here.
        live_.objects.erase(it);
        atk_object_notify_state_change(o, ATK_STATE_DEFUNCT, TRUE);
        g_object_unref(o);
    }
    // Reads the new name from the tree, so the tree must have stored it before it calls this.
    // Unlike the plain write in made(), atk_object_set_name also tells listeners.
    void renamed(Id id) override {
        atk_object_set_name(atkOf(id), live_.tree.find(id)->name.c_str());
    }
    void stateChanged(Id id, Tree::State state, bool on) override {
        atk_object_notify_state_change(atkOf(id), atkState(state), on ? TRUE : FALSE);
        // Acting and sensitive go together, as a toolkit's widgets have them.
        if (state == Tree::State::Sensitive)
            atk_object_notify_state_change(atkOf(id), ATK_STATE_ENABLED, on ? TRUE : FALSE);
        if (state == Tree::State::Showing)
            atk_object_notify_state_change(atkOf(id), ATK_STATE_VISIBLE, on ? TRUE : FALSE);
    }
    void textRemoved(Id id, std::size_t offset, std::string_view text) override {
        textSignal("text-remove", id, offset, text);
    }
    void textInserted(Id id, std::size_t offset, std::string_view text) override {
        textSignal("text-insert", id, offset, text);
    }
    void caretMoved(Id id, std::size_t offset) override {
        g_signal_emit_by_name(atkOf(id), "text-caret-moved", static_cast<gint>(offset));
    }
    void activated(Id window, bool active) override {
        g_signal_emit_by_name(atkOf(window), active ? "activate" : "deactivate");
    }

  private:
    void textSignal(const char* signal, Id id, std::size_t offset, std::string_view text) {
        // The view need not end in a zero byte, which both g_utf8_strlen with -1 and the signal's
        // string need. The length is sent in characters: "é" counts as 1, though it is 2 bytes.
        const std::string t(text);
        g_signal_emit_by_name(atkOf(id), signal, static_cast<gint>(offset),
                              static_cast<gint>(g_utf8_strlen(t.c_str(), -1)), t.c_str());
    }

    Live& live_;
};

// [SECTION] Keys: a screen reader hears every key the window gets before the app does, and may
// take it (its own commands).

struct KeyListener {
    AtkKeySnoopFunc listen;
    gpointer data;
};
// Ordered by id, so listeners are told in the order they were added. It belongs to the process,
// not to a Live, because ATK's add and remove calls pass no object.
std::map<guint, KeyListener> gKeyListeners;
// Starts at 1, so that 0 is not handed out as an id.
guint gNextKeyListener = 1;

guint addKeyListener(AtkKeySnoopFunc listen, gpointer data) {
    gKeyListeners[gNextKeyListener] = {listen, data};
    return gNextKeyListener++;
}
// An id that is not listed is ignored.
void removeKeyListener(guint id) {
    gKeyListeners.erase(id);
}

// The X keysym and name of a key that has no character of its own.
struct NamedKey {
    SDL_Keycode sdl;
    guint keysym;
    const char* name;
};
// Keypad digits stand under their navigation names (KP_0 as KP_Insert), whatever Num Lock says;
// key() reports Num Lock in the event's state. A key found neither here nor among the printable
// ASCII characters is not told to listeners.
constexpr NamedKey kNamedKeys[] = {
    {SDLK_TAB, 0xff09, "Tab"},
    {SDLK_RETURN, 0xff0d, "Return"},
    {SDLK_ESCAPE, 0xff1b, "Escape"},
    {SDLK_BACKSPACE, 0xff08, "BackSpace"},
    {SDLK_DELETE, 0xffff, "Delete"},
    {SDLK_INSERT, 0xff63, "Insert"},
    {SDLK_HOME, 0xff50, "Home"},
    {SDLK_END, 0xff57, "End"},
    {SDLK_LEFT, 0xff51, "Left"},
    {SDLK_UP, 0xff52, "Up"},
    {SDLK_RIGHT, 0xff53, "Right"},
    {SDLK_DOWN, 0xff54, "Down"},
    {SDLK_PAGEUP, 0xff55, "Prior"},
    {SDLK_PAGEDOWN, 0xff56, "Next"},
    {SDLK_LSHIFT, 0xffe1, "Shift_L"},
    {SDLK_RSHIFT, 0xffe2, "Shift_R"},
    {SDLK_LCTRL, 0xffe3, "Control_L"},
    {SDLK_RCTRL, 0xffe4, "Control_R"},
    {SDLK_LALT, 0xffe9, "Alt_L"},
    {SDLK_RALT, 0xffea, "Alt_R"},
    {SDLK_LGUI, 0xffeb, "Super_L"},
    {SDLK_RGUI, 0xffec, "Super_R"},
    {SDLK_CAPSLOCK, 0xffe5, "Caps_Lock"},
    {SDLK_KP_ENTER, 0xff8d, "KP_Enter"},
    {SDLK_KP_0, 0xff9e, "KP_Insert"},
    {SDLK_KP_PERIOD, 0xff9f, "KP_Delete"},
    {SDLK_KP_1, 0xff9c, "KP_End"},
    {SDLK_KP_2, 0xff99, "KP_Down"},
    {SDLK_KP_3, 0xff9b, "KP_Next"},
    {SDLK_KP_4, 0xff96, "KP_Left"},
    {SDLK_KP_5, 0xff9d, "KP_Begin"},
    {SDLK_KP_6, 0xff98, "KP_Right"},
    {SDLK_KP_7, 0xff95, "KP_Home"},
    {SDLK_KP_8, 0xff97, "KP_Up"},
    {SDLK_KP_9, 0xff9a, "KP_Prior"},
    {SDLK_KP_PLUS, 0xffab, "KP_Add"},
    {SDLK_KP_MINUS, 0xffad, "KP_Subtract"},
    {SDLK_KP_MULTIPLY, 0xffaa, "KP_Multiply"},
    {SDLK_KP_DIVIDE, 0xffaf, "KP_Divide"},
    {SDLK_F1, 0xffbe, "F1"},
    {SDLK_F2, 0xffbf, "F2"},
    {SDLK_F3, 0xffc0, "F3"},
};

// The X server's keycode of a key (evdev's code plus 8), as the desktop's own keyboard sends
// it: a screen reader tells its own modifier key by it.
guint16 xKeycode(SDL_Scancode sc) {
    struct Code {
        SDL_Scancode sdl;
        guint16 x;
    };
    static constexpr Code kCodes[] = {
        {SDL_SCANCODE_ESCAPE, 9},     {SDL_SCANCODE_BACKSPACE, 22}, {SDL_SCANCODE_TAB, 23},
        {SDL_SCANCODE_RETURN, 36},    {SDL_SCANCODE_LCTRL, 37},     {SDL_SCANCODE_LSHIFT, 50},
        {SDL_SCANCODE_RSHIFT, 62},    {SDL_SCANCODE_LALT, 64},      {SDL_SCANCODE_SPACE, 65},
        {SDL_SCANCODE_CAPSLOCK, 66},  {SDL_SCANCODE_KP_0, 90},      {SDL_SCANCODE_KP_ENTER, 104},
        {SDL_SCANCODE_RCTRL, 105},    {SDL_SCANCODE_RALT, 108},     {SDL_SCANCODE_HOME, 110},
        {SDL_SCANCODE_UP, 111},       {SDL_SCANCODE_PAGEUP, 112},   {SDL_SCANCODE_LEFT, 113},
        {SDL_SCANCODE_RIGHT, 114},    {SDL_SCANCODE_END, 115},      {SDL_SCANCODE_DOWN, 116},
        {SDL_SCANCODE_PAGEDOWN, 117}, {SDL_SCANCODE_INSERT, 118},   {SDL_SCANCODE_DELETE, 119},
        {SDL_SCANCODE_LGUI, 133},     {SDL_SCANCODE_RGUI, 134},
    };
    // Single keys come from the table; the digit and letter rows are computed, as their codes run
    // on without gaps.
    for (const Code& c : kCodes)
        if (c.sdl == sc) return c.x;
    // The rows of a US keyboard: 1-9 0 from 10, q-p from 24, a-l from 38, z-m from 52.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0)
        return static_cast<guint16>(10 + sc - SDL_SCANCODE_1);
    // SDL numbers letters by the alphabet, X by their place in the row, so the place is looked up:
    // "s" is second in its row and gives 38 + 1 = 39.
    static constexpr const char* kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr guint16 kRowStart[] = {24, 38, 52};
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        const char letter = static_cast<char>('a' + (sc - SDL_SCANCODE_A));
        for (int r = 0; r < 3; ++r)
            if (const char* at = std::strchr(kRows[r], letter))
                return static_cast<guint16>(kRowStart[r] + (at - kRows[r]));
    }
    // 0 stands for a key without a known code; key() still passes the event on, with its keysym
    // and name.
    return 0;
}

AtkObject* getRoot() {
    return gRoot;
}
const gchar* toolkitName() {
    return "Vantor";
}
const gchar* toolkitVersion() {
    return "1";
}

}  // namespace

struct AccessBridge::Impl {
    std::unique_ptr<Live> live;

    ~Impl() {
        // Null when start() was not called or did not succeed; then there is nothing to undo.
        if (live == nullptr) return;
        // The bridge is shut down first, while the objects and globals it may still ask for are
        // there. Only then are the globals cleared and the references dropped, so an object held
        // elsewhere finds no Live and answers as defunct.
        atk_bridge_adaptor_cleanup();
        gRoot = nullptr;
        gLive = nullptr;
        for (auto& [id, o] : live->objects) g_object_unref(o);
    }
};

AccessBridge::AccessBridge() : impl_(std::make_unique<Impl>()) {}
AccessBridge::~AccessBridge() = default;

// Whether this session has a bus the bridge can reach: a session bus named in the environment
// or at its usual place, or the accessibility bus itself. Without one the bridge would only
// fail, and keep what it allocated trying.
static bool sessionHasBus() {
    for (const char* name : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
        const char* v = std::getenv(name);
        // A variable set to nothing counts as not set.
        if (v != nullptr && *v != '\0') return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // With an error code, a folder that cannot be looked into gives false instead of an exception.
    std::error_code ec;
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

bool AccessBridge::start(PressFn press) {
    // A second call keeps the running bridge and its first press function; the new one is dropped.
    if (impl_->live != nullptr) return true;
    if (!sessionHasBus()) return false;
    auto live = std::make_unique<Live>();
    live->press = std::move(press);
    // Set before the bridge starts, because the objects' functions answer only through it.
    gLive = live.get();
    // These are functions of the AtkUtil class, not of an object. They must be in place before
    // atk_bridge_adaptor_init, which asks for the root. The class reference is kept, so the class
    // and these pointers stay.
    auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = getRoot;
    util->get_toolkit_name = toolkitName;
    util->get_toolkit_version = toolkitVersion;
    util->add_key_event_listener = addKeyListener;
    util->remove_key_event_listener = removeKeyListener;
    // The window type's class first: its interface's signals (activate, deactivate) must exist
    // when the bridge asks to hear them.
    g_type_class_unref(g_type_class_ref(typeOf(Kind::Window)));
    Signals signals(*live);
    // These ids need to be in a fresh tree already, since made() reads their entries. No signal is
    // sent for them.
    for (const Id id : {Tree::kApplication, Tree::kFrame, Tree::kScreen, Tree::kNotification})
        signals.made(id);
    gRoot = live->objects.at(Tree::kApplication);
    // A result other than 0 means that the bridge did not start: the globals are cleared before
    // the objects are released, and impl_->live stays null, so start() can be tried again.
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        gRoot = nullptr;
        gLive = nullptr;
        for (auto& [id, o] : live->objects) g_object_unref(o);
        return false;
    }
    // Moves the ownership only; the Live stays at its address, so gLive remains valid.
    impl_->live = std::move(live);
    return true;
}

bool AccessBridge::running() const {
    return impl_->live != nullptr;
}

void AccessBridge::show(const AccessView& view) {
    if (impl_->live == nullptr) return;
    // Holds nothing but a reference to the Live, so one made for each call will do. The tree calls
    // it back during update(), and the ATK signals are out before show() returns.
    Signals signals(*impl_->live);
    impl_->live->tree.update(view, signals);
}

bool AccessBridge::key(const SDL_KeyboardEvent& key) {
    // Without listeners the key goes straight to the app.
    if (impl_->live == nullptr || gKeyListeners.empty()) return false;
    AtkKeyEventStruct event{};
    event.type = key.type == SDL_KEYDOWN ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    // Each modifier held adds its bit: Shift and Alt give 1 + 8 = 9.
    const Uint16 mod = key.keysym.mod;
    // The modifiers as X and GDK count them: Shift, Lock, Control, Mod1 (Alt), Mod2 (Num Lock),
    // Mod4 (Super).
    event.state = ((mod & KMOD_SHIFT) != 0 ? 1u : 0u) | ((mod & KMOD_CAPS) != 0 ? 2u : 0u) |
                  ((mod & KMOD_CTRL) != 0 ? 4u : 0u) | ((mod & KMOD_ALT) != 0 ? 8u : 0u) |
                  ((mod & KMOD_NUM) != 0 ? 16u : 0u) | ((mod & KMOD_GUI) != 0 ? 64u : 0u);
    std::string name;
    const SDL_Keycode sym = key.keysym.sym;
    for (const NamedKey& k : kNamedKeys) {
        if (k.sdl != sym) continue;
        event.keyval = k.keysym;
        name = k.name;
    }
    // Covers printable ASCII, where the X keysym equals the character code. The name is still
    // empty only if the table had no match, so a named key is not overwritten.
    if (name.empty() && sym >= SDLK_SPACE && sym < SDLK_DELETE) {
        // A character: SDL names the key by its unshifted character; Shift makes a letter a
        // capital.
        char c = static_cast<char>(sym);
        // Shift with "a" gives "A" as keyval and name; other characters stay unshifted, so Shift
        // with "1" is still told as "1", with Shift in the state.
        if ((mod & KMOD_SHIFT) != 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        event.keyval = static_cast<guint>(static_cast<unsigned char>(c));
        name = sym == SDLK_SPACE ? std::string("space") : std::string(1, c);
    }
    if (name.empty()) return false;
    // Points into `name`, which must stay unchanged until the listeners have been told; the
    // pointer is good only during this call.
    event.string = name.data();
    event.length = static_cast<gint>(name.size());
    event.keycode = xKeycode(key.keysym.scancode);
    event.timestamp = key.timestamp;
    // Every listener hears the key, even after one has taken it; one taker is enough for true,
    // which tells the caller to keep the key from the app.
    bool taken = false;
    // A listener may go while it is told; a copy is told.
    const std::map<guint, KeyListener> listeners = gKeyListeners;
    for (const auto& [id, l] : listeners)
        if (l.listen(&event, l.data) != 0) taken = true;
    return taken;
}

// Sends no signal; the next question about an object's extents uses the new place. A place given
// before start() is not kept, so it has to be given again afterwards.
void AccessBridge::place(const ScreenPlace& place) {
    if (impl_->live != nullptr) impl_->live->place = place;
}

}  // namespace vantor::sdl

#else  // no AT-SPI in this build

namespace vantor::sdl {

// Complete though empty, as the unique_ptr to it needs a full type where it is created and
// destroyed.
struct AccessBridge::Impl {};
AccessBridge::AccessBridge() : impl_(std::make_unique<Impl>()) {}
AccessBridge::~AccessBridge() = default;
// The press function is dropped, and false is the same answer as for a session without a bus, so
// callers need no case of their own for this build.
bool AccessBridge::start(PressFn) {
    return false;
}
bool AccessBridge::running() const {
    return false;
}
void AccessBridge::show(const AccessView&) {}
// False leaves every key to the app.
bool AccessBridge::key(const SDL_KeyboardEvent&) {
    return false;
}
void AccessBridge::place(const ScreenPlace&) {}

}  // namespace vantor::sdl

#endif
