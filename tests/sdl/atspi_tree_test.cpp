// The window's tree for screen readers as the app's real screens and overlays bring it about:
// objects that live as long as what they stand for, the focus moved before what it leaves is
// removed, overlays as modal dialogs with the screen out of reach, states and announcements.
#include <gtest/gtest.h>

#include <sstream>

#include "app/describe.hpp"
#include "platform/sdl/sdl_atspi_tree.hpp"
#include "sim_support.hpp"

namespace vantor::sdl {
namespace {

using Tree = AccessTree;
using Lines = std::vector<std::string>;

// Every event, one line each: "add 2 5", "name 5 Rest", "state 5 focused on".
class Told final : public Tree::Events {
  public:
    explicit Told(const Tree& tree) : tree_(tree) {}
    void made(Tree::Id id) override { line() << "made " << id; }
    void added(Tree::Id parent, std::size_t, Tree::Id child) override {
        line() << "add " << parent << ' ' << child;
    }
    void removed(Tree::Id parent, std::size_t, Tree::Id child) override {
        line() << "remove " << parent << ' ' << child;
    }
    void forgotten(Tree::Id id) override { line() << "forget " << id; }
    void renamed(Tree::Id id) override { line() << "name " << id << ' ' << tree_.find(id)->name; }
    void stateChanged(Tree::Id id, Tree::State s, bool on) override {
        static const char* const names[] = {"sensitive", "focused", "checked", "showing", "active"};
        line() << "state " << id << ' ' << names[static_cast<int>(s)] << (on ? " on" : " off");
    }
    void textRemoved(Tree::Id id, std::size_t at, std::string_view t) override {
        line() << "cut " << id << ' ' << at << ' ' << t;
    }
    void textInserted(Tree::Id id, std::size_t at, std::string_view t) override {
        line() << "put " << id << ' ' << at << ' ' << t;
    }
    void caretMoved(Tree::Id id, std::size_t at) override { line() << "caret " << id << ' ' << at; }
    void activated(Tree::Id id, bool on) override {
        line() << (on ? "activate " : "deactivate ") << id;
    }

    Lines take() {
        Lines out;
        out.swap(lines_);
        return out;
    }
    // The lines that start with `what`.
    static Lines only(const Lines& lines, std::string_view what) {
        Lines out;
        for (const std::string& l : lines)
            if (l.rfind(what, 0) == 0) out.push_back(l);
        return out;
    }

  private:
    struct Line {
        Lines& to;
        std::ostringstream os;
        ~Line() { to.push_back(os.str()); }
        template <typename T>
        Line& operator<<(const T& v) {
            os << v;
            return *this;
        }
    };
    Line line() { return Line{lines_, {}}; }

    const Tree& tree_;
    Lines lines_;
};

// The app run by the simulator, its screens told to a tree as the window tells them.
struct Window {
    test::SimFixture f;
    Tree tree;
    Told told{tree};
    std::optional<Description> before;

    void show(std::optional<std::size_t> focused = std::nullopt) {
        AccessView view;
        view.screen = f.sim.app().describe();
        view.frameName = windowTitle(view.screen.title, " - ");
        view.focusedButton = focused;
        view.announce = announcement(before ? &*before : nullptr, view.screen);
        view.now = static_cast<double>(f.sim.app().engine().frame()) / 30;
        before = view.screen;
        tree.update(view, told);
    }
    const Tree::Object& object(Tree::Id id) const { return *tree.find(id); }
    // The screen's objects, by name.
    Lines children(Tree::Id id = Tree::kScreen) const {
        Lines out;
        for (Tree::Id c : object(id).children) out.push_back(object(c).name);
        return out;
    }
    Tree::Id named(std::string_view name, Tree::Id in = Tree::kScreen) const {
        for (Tree::Id c : object(in).children)
            if (object(c).name == name) return c;
        return Tree::kNone;
    }
};

TEST(AccessTree, ARestsSecondRenamesOneObjectAndNothingElse) {
    Window w;
    w.f.sim.script(
        "frames 20\npress 320 637\nanswer 12\nframes 2\npress 320 750\nframes 20\n"
        "press 320 850\nframes 20");  // Continue armed
    w.show();
    ASSERT_EQ(w.f.sim.app().describe().title, "Rest");
    w.told.take();
    for (int second = 0; second < 3; ++second) {
        w.f.sim.frames(30);
        w.show();
        const Lines said = w.told.take();
        ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
        EXPECT_EQ(said[0].rfind("name ", 0), 0u) << said[0];
    }
}

// A new screen: its objects come, the focus goes to its new title, and only then what it
// leaves (the focused button among them) goes, to be forgotten a while later; a text in the
// same place with the same words keeps its object.
TEST(AccessTree, AScreenChangeMovesTheFocusBeforeRemovingWhatItLeaves) {
    Window w;
    w.f.sim.frames(20);
    w.show(0);  // the ring on Training
    const Tree::Id training = w.named("Training");
    const Tree::Id titleLine = w.named("Vantor Chest Workout");
    ASSERT_NE(training, Tree::kNone);
    EXPECT_EQ(w.tree.focus(), training);
    EXPECT_TRUE(w.object(training).focused);
    w.told.take();

    w.f.sim.script("press 320 637\nanswer 12\nframes 2");
    w.show();
    const Lines said = w.told.take();
    const Tree::Id title = w.object(Tree::kScreen).children.front();
    EXPECT_EQ(w.object(title).name, "Training");
    EXPECT_EQ(w.tree.focus(), title);
    EXPECT_EQ(w.named("Vantor Chest Workout"), titleLine);
    const std::vector<Tree::Id>& shown = w.object(Tree::kScreen).children;
    EXPECT_EQ(std::count(shown.begin(), shown.end(), training), 0);
    ASSERT_NE(w.tree.find(training), nullptr);  // still there for who asks of it
    const auto where = [&](const std::string& line) {
        return std::find(said.begin(), said.end(), line) - said.begin();
    };
    const auto focusIn = where("state " + std::to_string(title) + " focused on");
    EXPECT_LT(where("add 4 " + std::to_string(title)), focusIn);
    EXPECT_LT(focusIn, where("remove 4 " + std::to_string(training)));
    EXPECT_EQ(Told::only(said, "name 2"), Lines{"name 2 Training - Vantor Chest Workout"});
    w.f.sim.frames(90);
    w.show();
    const Lines forgotten = Told::only(w.told.take(), "forget");
    EXPECT_EQ(std::count(forgotten.begin(), forgotten.end(), "forget " + std::to_string(training)),
              1);
    EXPECT_EQ(w.tree.find(training), nullptr);
}

// States: buttons not SENSITIVE while the screen arms; the settings' choices checkable, the
// chosen one checked, a new choice moving the check without a new object.
TEST(AccessTree, ArmingAndChoicesAreStates) {
    Window w;
    w.f.sim.frames(1);
    w.show();
    const Tree::Id training = w.named("Training");
    EXPECT_FALSE(w.object(training).sensitive);
    EXPECT_TRUE(w.object(Tree::kFrame).sensitive);
    w.told.take();
    w.f.sim.frames(15);
    w.show();
    EXPECT_EQ(Told::only(w.told.take(), "state " + std::to_string(training)),
              Lines{"state " + std::to_string(training) + " sensitive on"});

    w.f.sim.script("press 320 857\nframes 2");  // Settings
    w.show();
    const Tree::Id level1 = w.named("Level 1");
    const Tree::Id level3 = w.named("Level 3");
    ASSERT_NE(level3, Tree::kNone) << ::testing::PrintToString(w.children());
    EXPECT_EQ(w.object(level3).role, Tree::Role::RadioButton);
    EXPECT_TRUE(w.object(level1).checked);
    EXPECT_FALSE(w.object(level3).checked);
    w.told.take();
    const Tree::Object& three = w.object(level3);
    w.f.sim.script("press " + std::to_string(three.press->x) + " " +
                   std::to_string(three.press->y) + "\nframes 2");
    w.show();
    const std::string one = std::to_string(level1);
    const std::string three_ = std::to_string(level3);
    EXPECT_EQ(Told::only(w.told.take(), "state "),
              (Lines{"state " + one + " checked off", "state " + three_ + " checked on"}));
    EXPECT_TRUE(w.object(level3).checked);
}

// An overlay: a modal dialog with the overlay's parts in the screen's place, the focus on its
// first part, all of it one change of the frame's; typed keys change the field's text; the
// dialog closed, the screen (the same objects) comes back and the focus returns.
TEST(AccessTree, AnOverlayIsAModalDialogAndTheScreenOutOfReach) {
    Tree tree;
    Told told(tree);
    AccessView view;
    view.frameName = "Vantor Chest Workout";
    view.screen.screen = 4;
    view.screen.title = "Training";
    DescribedItem start;
    start.kind = DescribedItem::Kind::Button;
    start.name = "Start Today";
    start.rect = {0, 700, 640, 800};
    start.centre = {320, 750};
    view.screen.items = {start};
    view.focusedButton = 0;
    tree.update(view, told);
    const Tree::Id button = tree.focus();
    const std::vector<Tree::Id> screen = tree.find(Tree::kScreen)->children;
    told.take();

    const auto part = [](OverlayPart::Kind kind, std::string name) {
        OverlayPart p;
        p.kind = kind;
        p.name = std::move(name);
        p.box = Box{100, 100, 200, 80};
        return p;
    };
    OverlayPart field = part(OverlayPart::Kind::Field, "Total push ups completed:");
    field.id = "field";
    field.value = "10";
    field.caret = 2;
    view.overlay = 7;
    view.overlayTitle = "Question";
    view.overlayParts = {part(OverlayPart::Kind::Text, "How many?"), field,
                         part(OverlayPart::Kind::Button, "OK")};
    view.overlayFocus = "field";
    tree.update(view, told);
    Lines said = told.take();
    const std::vector<Tree::Id>& frame = tree.find(Tree::kFrame)->children;
    ASSERT_EQ(frame.size(), 2u);
    const Tree::Id dialog = frame[0];
    EXPECT_EQ(tree.find(dialog)->role, Tree::Role::Dialog);
    EXPECT_EQ(tree.find(dialog)->name, "Question");
    const Tree::Id typed = tree.find(dialog)->children[1];
    EXPECT_EQ(tree.focus(), typed);
    EXPECT_EQ(tree.find(typed)->role, Tree::Role::Text);
    EXPECT_EQ(tree.find(typed)->text, "10");
    EXPECT_EQ(Told::only(said, "add"), Lines{"add 2 " + std::to_string(dialog)});
    EXPECT_EQ(Told::only(said, "remove"), Lines{"remove 2 4"});
    EXPECT_NE(tree.find(button), nullptr);  // out of reach, alive

    view.overlayParts[1].value = "12";
    tree.update(view, told);
    const std::string f = std::to_string(typed);
    EXPECT_EQ(told.take(), (Lines{"cut " + f + " 1 0", "put " + f + " 1 2"}));
    view.overlayParts[1].value = "125";
    view.overlayParts[1].caret = 3;
    tree.update(view, told);
    EXPECT_EQ(told.take(), (Lines{"put " + f + " 2 5", "caret " + f + " 3"}));

    view.overlay = 0;
    view.overlayParts.clear();
    tree.update(view, told);
    said = told.take();
    EXPECT_EQ(tree.find(Tree::kFrame)->children,
              (std::vector<Tree::Id>{Tree::kScreen, Tree::kNotification}));
    EXPECT_EQ(tree.find(Tree::kScreen)->children, screen);
    EXPECT_EQ(tree.focus(), button);
    EXPECT_EQ(Told::only(said, "add"), Lines{"add 2 4"});
    view.now = Tree::kRetireSeconds;
    tree.update(view, told);
    EXPECT_EQ(tree.find(dialog), nullptr);
    EXPECT_EQ(tree.find(typed), nullptr);
}

// What the live region says in the page is said in the window by the notification object,
// which becomes SHOWING with its words: the rest's last seconds, the next set.
TEST(AccessTree, AnnouncementsShowTheNotification) {
    Window w;
    w.f.sim.script(
        "frames 20\npress 320 637\nanswer 12\nframes 2\npress 320 750\nframes 20\n"
        "press 320 850\nframes 2");
    w.show();
    w.told.take();
    Lines names;
    for (int second = 0; second < 60; ++second) {
        w.f.sim.frames(30);
        w.show();
        for (const std::string& l : Told::only(w.told.take(), "name 3 ")) names.push_back(l);
        if (w.f.sim.app().describe().title != "Rest") break;
    }
    ASSERT_GE(names.size(), 7u);
    EXPECT_EQ(names[0], "name 3 30 seconds of rest left");
    EXPECT_EQ(names[names.size() - 2], "name 3 1 second of rest left");
    EXPECT_EQ(names.back().rfind("name 3 The rest is over. Set 2 of 3", 0), 0u) << names.back();
    EXPECT_TRUE(w.object(Tree::kNotification).showing);
}

}  // namespace
}  // namespace vantor::sdl
