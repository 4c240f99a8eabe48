// The floor of bench/atspi_calls.py: the least program a screen reader can ask over AT-SPI. An
// ATK tree of its own, no toolkit (an application, its frame, a label and six push buttons),
// put on the accessibility bus by Debian's atk-bridge, answering in GLib's main loop and doing
// nothing else. It runs until it is ended.
#include <atk-bridge.h>
#include <atk/atk.h>

#include <cstdio>
#include <vector>

namespace {

// A node: AtkObject keeps its name, role and parent; the children are the node's.
struct Node {
    // The base instance comes first, as GObject's struct inheritance requires, so one address
    // serves as both AtkObject and Node.
    AtkObject parent;
    // A pointer, because GObject allocates the instance without running C++ constructors;
    // instanceInit creates the vector. A child's position in it is its index in the tree.
    std::vector<AtkObject*>* children;
};
struct NodeClass {
    AtkObjectClass parent;
};

// An unchecked cast: the pointer must be to an instance of nodeType().
Node* node(gpointer p) {
    return reinterpret_cast<Node*>(p);
}

gint nChildren(AtkObject* o) {
    return static_cast<gint>(node(o)->children->size());
}

// The caller receives a reference of its own and will drop it, so one is added here; otherwise
// that drop would eat into the reference the tree lives by. An index outside the list, negative
// included, gives null.
AtkObject* refChild(AtkObject* o, gint i) {
    auto& c = *node(o)->children;
    if (i < 0 || static_cast<std::size_t>(i) >= c.size()) return nullptr;
    return ATK_OBJECT(g_object_ref(c[static_cast<std::size_t>(i)]));
}

gint indexInParent(AtkObject* o) {
    AtkObject* parent = atk_object_get_parent(o);
    if (parent == nullptr) return 0;
    auto& c = *node(parent)->children;
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] == o) return static_cast<gint>(i);
    return -1;
}

// Builds a new set on each call, which the caller then owns. The label gets the four common
// states, a button FOCUSABLE as a fifth, the frame ACTIVE as a fifth.
AtkStateSet* refStates(AtkObject* o) {
    AtkStateSet* set = atk_state_set_new();
    for (AtkStateType s : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ENABLED,
                           ATK_STATE_SENSITIVE})
        atk_state_set_add_state(set, s);
    if (atk_object_get_role(o) == ATK_ROLE_PUSH_BUTTON)
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (atk_object_get_role(o) == ATK_ROLE_FRAME) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
    return set;
}

void extents(AtkComponent*, gint* x, gint* y, gint* w, gint* h, AtkCoordType) {
    *x = 10;
    *y = 20;
    *w = 300;
    *h = 60;
}

void componentInit(gpointer iface, gpointer) {
    static_cast<AtkComponentIface*>(iface)->get_extents = extents;
}

void classInit(gpointer klass, gpointer) {
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = nChildren;
    atk->ref_child = refChild;
    atk->get_index_in_parent = indexInParent;
    atk->ref_state_set = refStates;
}

void instanceInit(GTypeInstance* instance, gpointer) {
    node(instance)->children = new std::vector<AtkObject*>();
}

// Registers the type at the first call and returns the cached id afterwards, since GLib refuses a
// second type of the same name. The component interface is added before any instance exists.
GType nodeType() {
    static GType type = 0;
    if (type != 0) return type;
    GTypeInfo info{};
    info.class_size = sizeof(NodeClass);
    info.class_init = classInit;
    info.instance_size = sizeof(Node);
    info.instance_init = instanceInit;
    type = g_type_register_static(ATK_TYPE_OBJECT, "FloorAccessible", &info, GTypeFlags(0));
    GInterfaceInfo component{};
    component.interface_init = componentInit;
    g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
    return type;
}

// Links both ways: the parent pointer serves indexInParent, the parent's list nChildren and
// refChild. Call order sets the index: under the frame the label is 0, "Training" 1, "Record" 3.
AtkObject* make(AtkRole role, const char* name, AtkObject* parent) {
    auto* o = ATK_OBJECT(g_object_new(nodeType(), nullptr));
    atk_object_set_role(o, role);
    atk_object_set_name(o, name);
    if (parent != nullptr) {
        atk_object_set_parent(o, parent);
        node(parent)->children->push_back(o);
    }
    return o;
}

AtkObject* gRoot = nullptr;

AtkObject* getRoot() {
    return gRoot;
}

}  // namespace

int main() {
    auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    // The root hook and the whole tree are in place before the bridge starts, so its first
    // question about the root finds them.
    util->get_root = getRoot;
    gRoot = make(ATK_ROLE_APPLICATION, "ATK floor", nullptr);
    AtkObject* frame = make(ATK_ROLE_FRAME, "ATK floor", gRoot);
    make(ATK_ROLE_LABEL, "Vantor Chest Workout", frame);
    for (const char* name : {"Training", "Full Version", "Record", "More Apps", "Settings",
                             "Vantor on Facebook"})
        make(ATK_ROLE_PUSH_BUTTON, name, frame);
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        std::fprintf(stderr, "atspi_floor: no accessibility bus\n");
        return 1;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
