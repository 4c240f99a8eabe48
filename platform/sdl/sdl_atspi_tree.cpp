/*
 * Keeps a tree of accessible objects in step with what the window shows, and tells an Events
 * listener what differs from the last time. update takes a whole view; screenObjects and
 * dialogObjects turn it into lists of entries, which match pairs with those of the update before,
 * so that a thing still shown keeps its id. Setters that stay silent when nothing differs bring
 * kept objects up to date. Then update adds new children, moves the focus, takes old children out
 * and retires what no list names any more, in that order.
 */
#include "platform/sdl/sdl_atspi_tree.hpp"

#include <algorithm>
#include <set>
#include <tuple>

namespace vantor::sdl {

namespace {

constexpr std::string_view kAppName = "Vantor Chest Workout";

// The whole screen, where the frame and a dialog lie.
constexpr Box kWholeScreen{0, 0, kScreenUnitsWide, kScreenUnitsHigh};

// A text is told by the point it is drawn at, centred on the screen's width or beginning
// there: the band of its line across the screen is where it lies.
Box textBox(const Rect& at) {
    // Only y0 counts: a text at y0 = 100 gets the band from 76 to 124, over the whole width.
    return Box{0, at.y0 - 24, kScreenUnitsWide, 48};
}

// Turns two corners into a corner and a size: x0 = 10 and x1 = 50 give x 10 and width 40.
Box boxOf(const Rect& r) {
    return Box{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
}

// Characters (not bytes) of UTF-8 text.
std::size_t characters(std::string_view text) {
    // Counts the bytes that do not continue a character (10xxxxxx), so a two-byte letter such as
    // "é" counts once.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

// The kinds of entries: what a screen item or an overlay part is.
constexpr int kScreenText = 0;
constexpr int kScreenButton = 1;
// The offset keeps a part's kind from being equal to a screen item's, and lets match tell the two
// apart with one comparison.
constexpr int kPartKinds = 10;  // overlay parts: kPartKinds + OverlayPart::Kind

AccessTree::Role roleOf(const OverlayPart& p) {
    using Kind = OverlayPart::Kind;
    using Role = AccessTree::Role;
    switch (p.kind) {
        case Kind::Text:
            return Role::Label;
        case Kind::Heading:
            return Role::Heading;
        case Kind::Picture:
            return Role::Image;
        case Kind::Button:
            return Role::Button;
        case Kind::Switch:
            return Role::CheckBox;
        case Kind::Field:
            return p.secret ? Role::PasswordText : Role::Text;
    }
    // Reached only by a value outside the kinds above.
    return Role::Label;
}

// A secret field is read as one dot a character.
std::string shownText(const OverlayPart& p) {
    if (!p.secret) return p.value;
    std::string dots;
    // A dot is three bytes but one character, so a caret counted in the value's characters points
    // at the same place among the dots.
    for (std::size_t i = 0; i < characters(p.value); ++i) dots += "\xe2\x80\xa2";
    return dots;
}

}  // namespace

// Makes the four objects with fixed ids, which stay for the tree's whole life. The title is not
// among them: the first update makes it.
AccessTree::AccessTree() {
    Object app;
    app.id = kApplication;
    app.role = Role::Application;
    app.name = kAppName;
    app.children = {kFrame};
    Object frame;
    frame.id = kFrame;
    frame.role = Role::Frame;
    frame.name = kAppName;
    frame.parent = kApplication;
    // Activated by the first update, where the window has the focus: a screen reader that knew
    // nothing of the app hears it come as a window does.
    frame.active = false;
    frame.extents = kWholeScreen;
    frame.children = {kScreen, kNotification};
    Object screen;
    screen.id = kScreen;
    screen.role = Role::Filler;
    screen.parent = kFrame;
    screen.extents = kWholeScreen;
    Object note;
    note.id = kNotification;
    note.role = Role::Notification;
    note.parent = kFrame;
    // Hidden until the first announcement, which update tells by turning this on.
    note.showing = false;
    note.extents = kWholeScreen;
    objects_.emplace(kApplication, std::move(app));
    objects_.emplace(kFrame, std::move(frame));
    objects_.emplace(kScreen, std::move(screen));
    objects_.emplace(kNotification, std::move(note));
}

// Null for an id that was never made or is already forgotten, so a holder of an old id can ask
// here first.
const AccessTree::Object* AccessTree::find(Id id) const {
    const auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : &it->second;
}

// Tells no event: the caller fills in the rest and then calls events.made, so a listener never
// hears of a half-made object.
AccessTree::Object& AccessTree::make(Role role, std::string name) {
    const Id id = next_++;
    Object& o = objects_[id];
    o.id = id;
    o.role = role;
    o.name = std::move(name);
    return o;
}

void AccessTree::setName(Object& o, const std::string& name, Events& events) {
    // Lets callers set the name at every update, also right after make, without a needless event.
    if (o.name == name) return;
    o.name = name;
    events.renamed(o.id);
}

void AccessTree::setState(Object& o, State state, bool on, Events& events) {
    bool* flag = nullptr;
    switch (state) {
        case State::Sensitive:
            flag = &o.sensitive;
            break;
        case State::Focused:
            flag = &o.focused;
            break;
        case State::Checked:
            flag = &o.checked;
            break;
        case State::Showing:
            flag = &o.showing;
            break;
        case State::Active:
            flag = &o.active;
            break;
    }
    if (*flag == on) return;
    *flag = on;
    // Told after the flag is set, so a listener that reads the object back finds the new value.
    events.stateChanged(o.id, state, on);
}

// Tells a change of text as at most one removal and one insertion at the same place. From "abcd"
// to "abXd" the head is 2 and the tail 1, so "c" goes and "X" comes at offset 2.
void AccessTree::setText(Object& o, const std::string& text, std::size_t caret, Events& events) {
    if (o.text != text) {
        // What changed: the part between what both begin with and what both end with.
        const std::string_view had = o.text;
        const std::string_view now = text;
        std::size_t head = 0;
        while (head < had.size() && head < now.size() && had[head] == now[head]) ++head;
        // Two letters can share their first byte: "é" (c3 a9) against "è" (c3 a8) gives a head of
        // 1, which steps back to 0 so that the whole letter is replaced.
        while (head > 0 && head < had.size() &&
               (static_cast<unsigned char>(had[head]) & 0xc0) == 0x80)
            --head;  // never within a character
        std::size_t tail = 0;
        // The tail may not reach into the head, or repeated letters would count twice: from "aa"
        // to "aaa" the head is 2, the tail stays 0 and one "a" is put in at 2.
        while (tail < had.size() - head && tail < now.size() - head &&
               had[had.size() - 1 - tail] == now[now.size() - 1 - tail])
            ++tail;
        // The same care at the other end: a tail that begins inside a character shrinks until it
        // begins with a whole one.
        while (tail > 0 && (static_cast<unsigned char>(had[had.size() - tail]) & 0xc0) == 0x80)
            --tail;
        const std::size_t offset = characters(had.substr(0, head));
        // Copied, not viewed: had looks into o.text, which is overwritten below before the events
        // are told.
        const std::string gone(had.substr(head, had.size() - head - tail));
        const std::string put(now.substr(head, now.size() - head - tail));
        o.text = text;
        // Both events come when o.text already holds the new text, the removal first; offsets are
        // in characters, not bytes.
        if (!gone.empty()) events.textRemoved(o.id, offset, gone);
        if (!put.empty()) events.textInserted(o.id, offset, put);
    }
    if (o.caret != caret) {
        o.caret = caret;
        events.caretMoved(o.id, caret);
    }
}

// Gives entries of wanted the ids of the old entries they continue; those left with kNone are new,
// and the caller makes objects for them. Old entries that find no partner are simply not carried
// over, and update retires their objects later.
void AccessTree::match(const std::vector<Entry>& had, std::vector<Entry>& wanted) {
    // The longest run of entries both hold in the same order keeps its objects. Overlay parts
    // are the same part wherever they are drawn; a screen's items only in the same place.
    const auto same = [](const Entry& a, const Entry& b) {
        return a.kind == b.kind && a.key == b.key && (a.kind >= kPartKinds || a.rect == b.rect);
    };
    const std::size_t n = had.size();
    const std::size_t m = wanted.size();
    // run[i][j] is the length of the longest common run of had from i on and wanted from j on. The
    // extra row and column of zeros stand for an ended list, so the loops need no bounds checks.
    std::vector<std::vector<std::size_t>> run(n + 1, std::vector<std::size_t>(m + 1, 0));
    // Filled from the ends, since a cell needs the ones after it. For A B C against A C D,
    // run[0][0] becomes 2: A and C are kept, B is dropped and D is new.
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            run[i][j] = same(had[i], wanted[j]) ? run[i + 1][j + 1] + 1
                                                : std::max(run[i + 1][j], run[i][j + 1]);
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    // Walks the table forwards, taking a pair where both agree and otherwise skipping on the side
    // that loses nothing of the run.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (same(had[i], wanted[j])) {
            kept.emplace_back(i, j);
            wanted[j].id = had[i].id;
            ++i;
            ++j;
        } else if (run[i + 1][j] >= run[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    // Between two kept ones, a text drawn where another was drawn is that text with new words
    // (the rest's count); a part of the same id with a new name is that part.
    kept.emplace_back(n, m);
    // i0 and j0 begin the gap after the last kept pair, which ends before i1 and j1. The pair (n,
    // m) added above closes the last gap, so entries after the final kept one are looked at too.
    std::size_t i0 = 0;
    std::size_t j0 = 0;
    for (const auto& [i1, j1] : kept) {
        // Moves on past each old entry used, so that no object goes to two new entries and the
        // order holds.
        std::size_t i = i0;
        for (std::size_t j = j0; j < j1; ++j) {
            for (std::size_t k = i; k < i1; ++k) {
                const bool renamedText = had[k].kind == kScreenText &&
                                         wanted[j].kind == kScreenText &&
                                         had[k].rect == wanted[j].rect;
                // "Rest 30" turned to "Rest 29" in the same place keeps its object, and setName
                // then tells a rename instead of a removal and an addition. A button with another
                // key gets a new object even in the same place.
                if (renamedText) {
                    wanted[j].id = had[k].id;
                    i = k + 1;
                    break;
                }
            }
        }
        i0 = i1 + 1;
        j0 = j1 + 1;
    }
}

void AccessTree::screenObjects(const AccessView& view, Events& events) {
    const Description& d = view.screen;
    // Another screen gets a new title object, not a renamed one: with no button ringed and no
    // overlay open, the focus then moves to a new id, and the change of screen is told as a change
    // of focus.
    if (d.screen != titled_ || title_ == kNone) {
        titled_ = d.screen;
        Object& title = make(Role::Label, d.title);
        title.focusable = true;
        title.parent = kScreen;
        title.extents = Box{0, 0, kScreenUnitsWide, 120};
        title_ = title.id;
        events.made(title_);
    } else {
        setName(at(title_), d.title, events);
    }

    std::vector<Entry> want;
    want.reserve(d.items.size());
    for (const DescribedItem& item : d.items)
        want.push_back(
            {kNone, item.isButton() ? kScreenButton : kScreenText, item.name, item.rect});
    // want keeps the order of d.items, so index i means the same item in both below.
    match(screen_, want);
    for (std::size_t i = 0; i < want.size(); ++i) {
        const DescribedItem& item = d.items[i];
        const bool fresh = want[i].id == kNone;
        if (fresh) {
            Object& o = make(Role::Label, item.name);
            o.parent = kScreen;
            want[i].id = o.id;
        }
        Object& o = at(want[i].id);
        setName(o, item.name, events);
        if (item.isButton()) {
            // Having a selected value at all makes it a radio button, even when the value is
            // false; the value itself becomes the checked state.
            o.role = item.selected ? Role::RadioButton : Role::Button;
            o.focusable = true;
            o.extents = boxOf(item.rect);
            o.press = item.centre;
            // A new object's flags are written directly, as events.made will tell of it whole; a
            // kept one goes through setState, so that each change is heard.
            if (fresh) {
                o.sensitive = item.armed;
                o.checked = item.selected.value_or(false);
            } else {
                setState(o, State::Sensitive, item.armed, events);
                setState(o, State::Checked, item.selected.value_or(false), events);
            }
        } else {
            o.extents = textBox(item.rect);
        }
        if (fresh) events.made(o.id);
    }
    // Becomes the old side of the next match; update also counts the buttons in it to find the
    // focused one.
    screen_ = std::move(want);
}

void AccessTree::dialogObjects(const AccessView& view, Events& events) {
    // Another overlay, or none, drops the dialog and its parts from the lists, so nothing of the
    // old one is matched with the new. The objects themselves stay until update retires them.
    if (view.overlay != overlay_) {
        overlay_ = view.overlay;
        dialog_ = kNone;
        parts_.clear();
    }
    // Zero means no overlay; dialog_ is then kNone, which update reads as showing the screen.
    if (overlay_ == 0) return;
    const bool fresh = dialog_ == kNone;
    if (fresh) {
        Object& dialog = make(Role::Dialog, view.overlayTitle);
        dialog.parent = kFrame;
        dialog.extents = kWholeScreen;
        dialog_ = dialog.id;
    }
    setName(at(dialog_), view.overlayTitle, events);

    std::vector<Entry> want;
    // The box stays empty here because match ignores it for parts: one that moves keeps its
    // object.
    for (const OverlayPart& p : view.overlayParts)
        want.push_back({kNone, kPartKinds + static_cast<int>(p.kind), p.key(), {}});
    match(parts_, want);
    for (std::size_t i = 0; i < want.size(); ++i) {
        const OverlayPart& p = view.overlayParts[i];
        const bool made = want[i].id == kNone;
        if (made) {
            Object& o = make(roleOf(p), p.name);
            o.parent = dialog_;
            want[i].id = o.id;
        }
        Object& o = at(want[i].id);
        setName(o, p.name, events);
        o.description = p.description;
        o.extents = p.box;
        o.focusable = p.focusable();
        // Texts, headings and pictures always count as sensitive; only the other kinds follow
        // p.acts.
        const bool acts = p.kind == OverlayPart::Kind::Text ||
                          p.kind == OverlayPart::Kind::Heading ||
                          p.kind == OverlayPart::Kind::Picture || p.acts;
        if (p.kind == OverlayPart::Kind::Button || p.kind == OverlayPart::Kind::Switch)
            o.press = Point{p.box.cx(), p.box.cy()};
        if (made) {
            o.sensitive = acts;
            o.checked = p.kind == OverlayPart::Kind::Switch && p.on;
            if (o.editable()) {
                o.text = shownText(p);
                // p.caret counts bytes of the value, the object's caret characters: in "né" a
                // caret of 3 becomes 2. A caret past the end is cut to the text's length by
                // substr.
                o.caret = characters(std::string_view(p.value).substr(0, p.caret));
            }
            events.made(o.id);
        } else {
            setState(o, State::Sensitive, acts, events);
            setState(o, State::Checked, p.kind == OverlayPart::Kind::Switch && p.on, events);
            if (o.editable())
                setText(o, shownText(p), characters(std::string_view(p.value).substr(0, p.caret)),
                        events);
        }
    }
    // A new dialog gets its children before it is told, so addChildren later finds them there and
    // tells no addition for each.
    if (fresh) {
        for (const Entry& e : want) at(dialog_).children.push_back(e.id);
        events.made(dialog_);
    }
    parts_ = std::move(want);
}

// Puts in what is missing and leaves unwanted children for removeChildren. Each new one goes right
// after its predecessor in want: with T A C there and T B C wanted, B goes in at 1, giving T B A C
// until A is removed.
void AccessTree::addChildren(Id parent, const std::vector<Id>& want, Events& events) {
    std::vector<Id>& have = at(parent).children;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (std::find(have.begin(), have.end(), want[i]) != have.end()) continue;
        std::size_t index = 0;
        if (i > 0) {
            const auto before = std::find(have.begin(), have.end(), want[i - 1]);
            index = before == have.end() ? have.size()
                                         : static_cast<std::size_t>(before - have.begin()) + 1;
        }
        have.insert(have.begin() + static_cast<std::ptrdiff_t>(index), want[i]);
        at(want[i]).parent = parent;
        events.added(parent, index, want[i]);
    }
}

// Expects addChildren to have run with the same list, so that what remains can differ from want
// only in order. A removed object keeps its parent and can still be found until it is forgotten.
void AccessTree::removeChildren(Id parent, const std::vector<Id>& want, Events& events) {
    std::vector<Id>& have = at(parent).children;
    // Goes backwards, so that an erasure does not shift the children still to be looked at; the
    // index told is the one the child had at that moment.
    for (std::size_t i = have.size(); i-- > 0;) {
        if (std::find(want.begin(), want.end(), have[i]) != want.end()) continue;
        const Id gone = have[i];
        have.erase(have.begin() + static_cast<std::ptrdiff_t>(i));
        events.removed(parent, i, gone);
    }
    if (have != want) {
        // The kept ones changed their order (nothing the screens do): all of them again.
        for (std::size_t i = have.size(); i-- > 0;) {
            const Id gone = have[i];
            have.pop_back();
            events.removed(parent, i, gone);
        }
        addChildren(parent, want, events);
    }
}

void AccessTree::forget(Id id, Events& events) {
    const auto it = objects_.find(id);
    if (it == objects_.end()) return;
    // Erased before the event, so find already returns null for this id when the listener hears of
    // it.
    objects_.erase(it);
    events.forgotten(id);
}

void AccessTree::update(const AccessView& view, Events& events) {
    Object& frame = at(kFrame);
    setName(frame, view.frameName.empty() ? std::string(kAppName) : view.frameName, events);
    // Checked here as well as in setState, because activated must also be told only on a change.
    if (frame.active != view.active) {
        setState(frame, State::Active, view.active, events);
        events.activated(kFrame, view.active);
    }
    screenObjects(view, events);
    dialogObjects(view, events);

    // The frame holds the screen, or the dialog in its place.
    const std::vector<Id> frameWant{dialog_ != kNone ? dialog_ : kScreen, kNotification};
    std::vector<Id> screenWant{title_};
    for (const Entry& e : screen_) screenWant.push_back(e.id);
    std::vector<Id> dialogWant;
    for (const Entry& e : parts_) dialogWant.push_back(e.id);

    // The screen and the dialog are filled before the frame takes them in, and the focus below
    // then goes to an object that already has its place.
    addChildren(kScreen, screenWant, events);
    if (dialog_ != kNone) addChildren(dialog_, dialogWant, events);
    addChildren(kFrame, frameWant, events);

    // The focus: the overlay's focused part, the ringed button, or the screen's title.
    Id want = title_;
    if (dialog_ != kNone) {
        // The dialog itself has the focus when no focusable part has the key in overlayFocus.
        want = dialog_;
        for (std::size_t i = 0; i < parts_.size(); ++i)
            if (view.overlayParts[i].focusable() && view.overlayParts[i].key() == view.overlayFocus)
                want = parts_[i].id;
    } else if (view.focusedButton) {
        std::size_t seen = 0;
        for (std::size_t i = 0; i < screen_.size(); ++i) {
            if (screen_[i].kind != kScreenButton) continue;
            // focusedButton counts buttons only: with text, button, text, button, the value 1
            // means the last item. A number past the last button leaves the focus on the title.
            if (seen++ == *view.focusedButton) want = screen_[i].id;
        }
    }
    if (want != focus_) {
        // The old object loses the focus before the new one gets it, so two are never focused at
        // once; an id no longer in the tree is passed over.
        if (objects_.count(focus_) != 0) setState(at(focus_), State::Focused, false, events);
        focus_ = want;
        setState(at(focus_), State::Focused, true, events);
    }

    // Taken out only now, so that the object losing the focus was still in its place when that was
    // told.
    removeChildren(kFrame, frameWant, events);
    removeChildren(kScreen, screenWant, events);
    if (dialog_ != kNone) removeChildren(dialog_, dialogWant, events);

    // What stands for nothing any more (an old title, items gone, a closed dialog's objects) is
    // retired, and forgotten once it has been gone a while.
    std::set<Id> live{kApplication, kFrame, kScreen, kNotification, title_};
    for (const Entry& e : screen_) live.insert(e.id);
    if (dialog_ != kNone) live.insert(dialog_);
    for (const Entry& e : parts_) live.insert(e.id);
    // emplace leaves an entry already there as it is, so the time kept is that of the first update
    // without the object. Entries never need to be taken back, since match offers only ids from
    // the current lists.
    for (const auto& [id, o] : objects_)
        if (live.count(id) == 0) retired_.emplace(id, view.now);
    for (auto it = retired_.begin(); it != retired_.end();) {
        // Checked only during an update, so an object may outlast kRetireSeconds until the next
        // one comes.
        if (view.now - it->second < kRetireSeconds) {
            ++it;
            continue;
        }
        forget(it->first, events);
        it = retired_.erase(it);
    }

    if (!view.announce.empty()) {
        Object& note = at(kNotification);
        // Hiding first makes the showing below a real change, so the same words announced twice
        // are told twice. The name is set in between, so that it is in place when the notification
        // shows.
        setState(note, State::Showing, false, events);
        setName(note, view.announce, events);
        setState(note, State::Showing, true, events);
    }
}

}  // namespace vantor::sdl
