/*
 * Mirrors the current screen to assistive technology as a tree of ATK objects: an application, its
 * frame, and under that the texts followed by the buttons. start() hooks the tree into ATK and
 * starts the bridge, show() rebuilds the frame's children when their words change and then reports
 * the focus, and pump() runs the GLib events through which the bridge is served. A button's action
 * comes back as a press at its centre. Built without VANTOR_ATSPI, start() returns false and the
 * rest does nothing.
 */
#include "platform/sdl/sdl_atspi.hpp"

#ifdef VANTOR_ATSPI

#include <atk-bridge.h>
#include <atk/atk.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vantor::sdl {

namespace {

// One node of the tree: the application, its frame, a text or a button. AtkObject keeps the
// name, the role and the parent; the children and a button's press are ours.
struct Node {
    // Must stay first: GObject treats a pointer to the node as a pointer to its parent type.
    AtkObject parent;
    // A pointer, because GObject allocates the node without running C++ constructors;
    // instanceInit() makes the vector and finalize() deletes it. The vector owns one reference to
    // each child.
    std::vector<AtkObject*>* children;
    int index;
    double x;  // a button's centre
    double y;
    bool armed;
    bool focused;
};
struct NodeClass {
    AtkObjectClass parent;
};

// Globals, because ATK's callbacks carry no pointer to the bridge; so one bridge may run at a
// time. Both are null while none runs.
AccessBridge::PressFn* gPress = nullptr;
AtkObject* gRoot = nullptr;

Node* node(gpointer p) {
    return reinterpret_cast<Node*>(p);
}

gint nChildren(AtkObject* o) {
    return static_cast<gint>(node(o)->children->size());
}

// The caller gets a reference of its own and must release it. An index out of range gives null.
AtkObject* refChild(AtkObject* o, gint i) {
    auto& c = *node(o)->children;
    if (i < 0 || static_cast<std::size_t>(i) >= c.size()) return nullptr;
    return ATK_OBJECT(g_object_ref(c[static_cast<std::size_t>(i)]));
}

gint indexInParent(AtkObject* o) {
    return node(o)->index;
}

// Worked out afresh at each query, so a change to `armed` or `focused` needs no stored set to be
// updated. A button that is not armed stays visible and focusable but is neither enabled nor
// sensitive. The caller owns the set.
AtkStateSet* refStates(AtkObject* o) {
    AtkStateSet* set = atk_state_set_new();
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (atk_object_get_role(o) == ATK_ROLE_PUSH_BUTTON) {
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
        if (node(o)->focused) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        if (node(o)->armed) {
            atk_state_set_add_state(set, ATK_STATE_ENABLED);
            atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
        }
    } else {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
    }
    if (atk_object_get_role(o) == ATK_ROLE_FRAME) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
    return set;
}

void finalize(GObject* o);

gpointer gParentClass = nullptr;

void classInit(gpointer klass, gpointer) {
    gParentClass = g_type_class_peek_parent(klass);
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = nChildren;
    atk->ref_child = refChild;
    atk->get_index_in_parent = indexInParent;
    atk->ref_state_set = refStates;
    G_OBJECT_CLASS(klass)->finalize = finalize;
}

void instanceInit(GTypeInstance* instance, gpointer) {
    Node* n = node(instance);
    n->children = new std::vector<AtkObject*>();
    n->index = 0;
    n->x = 0;
    n->y = 0;
    n->armed = true;
    n->focused = false;
}

void finalize(GObject* o) {
    Node* n = node(o);
    for (AtkObject* c : *n->children) g_object_unref(c);
    delete n->children;
    // The parent class goes last, since its part of the object must stay whole until ours is done.
    G_OBJECT_CLASS(gParentClass)->finalize(o);
}

// The action of a button: one, "click".
gboolean doAction(AtkAction* a, gint i) {
    // Refuses an unknown action, and a press when no bridge runs or it was started with an empty
    // function.
    if (i != 0 || gPress == nullptr || !*gPress) return FALSE;
    (*gPress)(node(a)->x, node(a)->y);
    return TRUE;
}
gint nActions(AtkAction*) {
    return 1;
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

// Registers the type on the first call and returns the same id afterwards, as GLib accepts a type
// name once. The action interface is added before any node is made.
GType nodeType() {
    static GType type = 0;
    if (type == 0) {
        GTypeInfo info{};
        info.class_size = sizeof(NodeClass);
        info.class_init = classInit;
        info.instance_size = sizeof(Node);
        info.instance_init = instanceInit;
        type = g_type_register_static(ATK_TYPE_OBJECT, "VantorAccessible", &info, GTypeFlags(0));
        GInterfaceInfo action{};
        action.interface_init = actionInit;
        g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
    }
    return type;
}

// The caller owns the returned reference. The parent is set here, but the caller must still put
// the node into the parent's children, at the place given as `index`.
AtkObject* makeNode(AtkRole role, const std::string& name, AtkObject* parent, int index) {
    auto* o = ATK_OBJECT(g_object_new(nodeType(), nullptr));
    atk_object_set_role(o, role);
    atk_object_set_name(o, name.c_str());
    if (parent != nullptr) atk_object_set_parent(o, parent);
    node(o)->index = index;
    return o;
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
    // gPress points at this member while the bridge runs, so Impl must not move; the unique_ptr
    // keeps it in place.
    PressFn press;
    AtkObject* app = nullptr;
    AtkObject* frame = nullptr;
    long screen = -1;
    std::string shown;  // what the frame's children say now, to tell a change
    // The focus last reported, so that an unchanged one costs no walk over the buttons.
    std::optional<Rect> focused;

    ~Impl() {
        if (app != nullptr) {
            // The bridge is shut down while the root and the press function are still there, then
            // the globals are cleared so that no callback can reach a dead Impl.
            atk_bridge_adaptor_cleanup();
            gRoot = nullptr;
            gPress = nullptr;
            g_object_unref(app);
        }
    }
};

AccessBridge::AccessBridge() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because the unique_ptr has to delete it.
AccessBridge::~AccessBridge() = default;

// Whether this session has a bus the bridge can reach: a session bus named in the environment
// or at its usual place, or the accessibility bus itself. Without one the bridge would only
// fail, and keep what it allocated trying.
static bool sessionHasBus() {
    for (const char* name : {"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"}) {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != '\0') return true;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    // The error code keeps exists() from throwing; a failed look counts as no bus.
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

bool AccessBridge::start(PressFn press) {
    // A second call keeps the first press function.
    if (impl_->app != nullptr) return true;
    if (!sessionHasBus()) return false;
    impl_->press = std::move(press);
    gPress = &impl_->press;
    auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    // The hooks and the root must be in place before the bridge starts, since it asks ATK for
    // them.
    util->get_root = getRoot;
    util->get_toolkit_name = toolkitName;
    util->get_toolkit_version = toolkitVersion;
    impl_->app = makeNode(ATK_ROLE_APPLICATION, "Vantor Chest Workout", nullptr, 0);
    impl_->frame = makeNode(ATK_ROLE_FRAME, "Vantor Chest Workout", impl_->app, 0);
    node(impl_->app)->children->push_back(impl_->frame);
    gRoot = impl_->app;
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        gRoot = nullptr;
        gPress = nullptr;
        g_object_unref(impl_->app);
        // Null again, so running() says false and a later start() tries anew.
        impl_->app = nullptr;
        return false;
    }
    return true;
}

bool AccessBridge::running() const {
    return impl_->app != nullptr;
}

void AccessBridge::show(const Description& screen, const std::string& windowTitle,
                        const std::optional<Rect>& focused) {
    if (impl_->app == nullptr) return;
    rebuild(screen, windowTitle);
    // After a rebuild the stored focus is empty. If nothing has the focus now, this returns at
    // once, which is right because new nodes start without it.
    if (focused == impl_->focused) return;
    impl_->focused = focused;
    // Buttons follow the texts: with 2 texts, button 1 is child 3.
    const std::size_t first = screen.texts.size();
    auto& children = *node(impl_->frame)->children;
    for (std::size_t i = 0; i < screen.buttons.size() && first + i < children.size(); ++i) {
        AtkObject* o = children[first + i];
        const bool now = focused && screen.buttons[i].rect == *focused;
        // Only changed buttons are announced: moving the focus from one to another sends two
        // notices, a loss and a gain.
        if (now == node(o)->focused) continue;
        node(o)->focused = now;
        atk_object_notify_state_change(o, ATK_STATE_FOCUSED, now ? TRUE : FALSE);
    }
}

void AccessBridge::rebuild(const Description& screen, const std::string& windowTitle) {
    AtkObject* frame = impl_->frame;
    if (windowTitle != atk_object_get_name(frame)) atk_object_set_name(frame, windowTitle.c_str());
    // One string stands for the whole content: a text "Rest" and an armed button "Start" give "t
    // Rest", "a Start", a line each. Arming or disarming a button changes its letter and so
    // rebuilds too, as does another screen number with the same words.
    std::string said;
    for (const std::string& t : screen.texts) said.append("t ").append(t).push_back('\n');
    for (const DescribedButton& b : screen.buttons)
        said.append(b.armed ? "a " : "w ").append(b.name).push_back('\n');
    if (said == impl_->shown && screen.screen == impl_->screen) return;
    impl_->shown = std::move(said);
    impl_->screen = screen.screen;
    impl_->focused.reset();  // the new children are told their focus afresh
    auto& children = *node(frame)->children;
    // Taken from the back, so the size after the pop is the removed child's index: three children
    // go as 2, 1, 0. The reference is dropped after the signal, whose listeners still need the
    // object.
    while (!children.empty()) {
        AtkObject* last = children.back();
        children.pop_back();
        g_signal_emit_by_name(frame, "children-changed::remove", static_cast<gint>(children.size()),
                              last);
        g_object_unref(last);
    }
    const auto add = [&](AtkObject* child) {
        // Added before the signal, so a listener that asks for the child at that index finds it.
        children.push_back(child);
        g_signal_emit_by_name(frame, "children-changed::add",
                              static_cast<gint>(children.size() - 1), child);
    };
    for (const std::string& t : screen.texts)
        add(makeNode(ATK_ROLE_LABEL, t, frame, static_cast<int>(children.size())));
    for (const DescribedButton& b : screen.buttons) {
        AtkObject* o =
            makeNode(ATK_ROLE_PUSH_BUTTON, b.name, frame, static_cast<int>(children.size()));
        // Filled in before add() announces the button, so listeners see it complete.
        node(o)->x = b.centre.x;
        node(o)->y = b.centre.y;
        node(o)->armed = b.armed;
        add(o);
    }
}

void AccessBridge::pump() {
    if (impl_->app == nullptr) return;
    // FALSE means do not block: it handles what is ready and returns, so a caller never waits here
    // for an event.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace vantor::sdl

#else  // no AT-SPI in this build

namespace vantor::sdl {

struct AccessBridge::Impl {};
AccessBridge::AccessBridge() : impl_(std::make_unique<Impl>()) {}
AccessBridge::~AccessBridge() = default;
bool AccessBridge::start(PressFn) {
    return false;
}
bool AccessBridge::running() const {
    return false;
}
void AccessBridge::show(const Description&, const std::string&, const std::optional<Rect>&) {}
void AccessBridge::pump() {}

}  // namespace vantor::sdl

#endif
