/*
 * Shows a card for a person's data and drives it as a set of views: saving, exporting, restoring,
 * kept copies and sync. Entering a view loads what it needs and builds its rows; drawing gives
 * each row its box, which presses are tested against and parts() reports. Keys and typed text go
 * to the row that has the focus. A row's action usually calls the service, keeps the answer as the
 * message to show, then shows a view or builds the same one again. Files are picked through the
 * chooser, with a typed path as the fallback, and both ways end in the same task's callback.
 */
#include "platform/sdl/sdl_data_dialog.hpp"

#include <algorithm>
#include <utility>

#include "platform/sdl/sdl_overlay_look.hpp"

namespace vantor::sdl {

using Kind = OverlayPart::Kind;
using look::button;
using look::card;
using look::dim;
using look::kDisabled;
using look::kGrey;
using look::kNavy;
using look::kSecondary;
using look::kWhite;
using look::roundRectSvg;

namespace {

constexpr double kCardX = 40;
constexpr double kCardW = 560;
constexpr double kPad = 36;
// 560 less a pad of 36 on each side: 488 units for texts, fields and full-width buttons.
constexpr double kTextW = kCardW - 2 * kPad;
constexpr double kCardMiddle = 500;  // as the other cards, above the banner's band when it fits

constexpr double kTop = 24;  // the card's top, from the screen's
constexpr double kRowGap = 12;
// Buttons and switches share this height. Two half-width buttons can stand side by side only
// because their heights are equal: the second one steps back up by its own height.
constexpr double kButtonRowH = 64;
// The input frame alone; the label's line and a gap of 4 come on top of it in the layout.
constexpr double kFieldH = 56;
constexpr std::size_t kFieldMax = 2048;  // bytes a field keeps
const TextStyle kHeadingStyle{true, 30, kNavy};
const TextStyle kTextStyle{false, 22, kNavy};
const TextStyle kLabelStyle{true, 22, kNavy};
const TextStyle kFieldStyle{false, 22, kNavy};
const TextStyle kButtonStyle{true, 24, kNavy};

// Lines of text centred on the card from `top`.
void paragraph(SdlRenderer& r, const TextStyle& style, const std::vector<std::string>& lines,
               double top) {
    // A line's y is its middle, hence the half: with a skip of 30 and a top of 100 the lines are
    // centred at 115 and 145.
    const double skip = r.lineSkip(style);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        r.styledText(style, kCardX + kCardW / 2, top + skip * (static_cast<double>(i) + 0.5),
                     Align::Center, lines[i]);
    }
}

// The bytes of the UTF-8 character that ends before `at`.
std::size_t previousCharacter(const std::string& s, std::size_t at) {
    // Walks back over continuation bytes (10xxxxxx) to the byte that starts the character. In
    // "aé", three bytes long, a call with `at` 3 steps over the last byte, stops at index 1 and
    // gives 2. At the start of the string it gives 0.
    std::size_t i = at;
    while (i > 0) {
        --i;
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
    }
    return at - i;
}

// The bytes of the UTF-8 character that starts at `at`: the first byte is taken whatever it is,
// then the continuation bytes after it. It gives 0 only at the end of the string, so loops that
// step by it before the end always move on.
std::size_t nextCharacter(const std::string& s, std::size_t at) {
    std::size_t i = at;
    if (i < s.size()) ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i - at;
}

// One dot per character, not per byte, so "é1", three bytes long, shows as two dots. The result
// has a byte length of its own: a caret in it must be counted from this string, not from the
// password.
std::string dots(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); i += nextCharacter(s, i)) out += "\xe2\x80\xa2";
    return out;
}

}  // namespace

DataDialogOverlay::DataDialogOverlay(DataDialogService& service, FileChooser& chooser,
                                     std::string parentWindow, std::function<void()> changed,
                                     std::filesystem::path home)
    : service_(service),
      chooser_(chooser),
      parentWindow_(std::move(parentWindow)),
      changed_(std::move(changed)),
      home_(std::move(home)) {
    // Comes last because it builds the main rows, which already ask the service for its summary
    // and choices.
    show(View::Main);
}

// [SECTION] Views

void DataDialogOverlay::show(View view) {
    // Entering a view reads its data afresh, while build() alone only makes the rows again from
    // what the members hold. An action that must keep half-typed fields therefore calls build(),
    // and one that needs the current copies or sync settings calls show(). The view is set before
    // build(), which chooses the rows by it.
    view_ = view;
    if (view == View::Kept) {
        copies_ = service_.keptCopies();
        // Rounds up, so one copy more than a full page makes a second page. The page is then held
        // within range: after the only copy on the last page is deleted, the page before it is
        // shown, and with no copies the page is 0.
        const std::size_t pages = (copies_.size() + kCopiesPerPage - 1) / kCopiesPerPage;
        page_ = pages == 0 ? 0 : std::min(page_, pages - 1);
    }
    if (view == View::Sync) {
        const DataDialogService::SyncState state = service_.syncState();
        // The fields start from the settings in use, and the password starts empty: the stored one
        // is not put back into the field.
        syncFolder_ = state.folder;
        syncUser_ = state.user;
        syncPassword_.clear();
        syncSaidSerial_ = state.saidSerial;  // an answer given before the view opened is old
    }
    build();
}

// Replaces the whole list of rows, so a pointer to a row, or an action still held by one, does not
// outlive this call. That is why press() and key() copy an action before running it. The new rows
// have no laid-out boxes until the next draw.
void DataDialogOverlay::build() {
    switch (view_) {
        case View::Main:
            rows_ = mainRows();
            break;
        case View::Path:
            rows_ = pathRows();
            break;
        case View::Choice:
            rows_ = choiceRows();
            break;
        case View::Kept:
            rows_ = keptRows();
            break;
        case View::KeptAsk:
            rows_ = keptAskRows();
            break;
        case View::Sync:
            rows_ = syncRows();
            break;
    }
}

std::vector<DataDialogOverlay::Row> DataDialogOverlay::mainRows() {
    std::vector<Row> rows;
    rows.push_back({.kind = Kind::Heading, .text = "Your data"});
    rows.push_back({.kind = Kind::Text, .text = service_.summary()});
    if (choosing_) rows.push_back({.kind = Kind::Text, .text = "A file dialog is open."});
    // The last answer from the service or from a view left without a change. Its fixed id lets the
    // row be found whatever it says.
    if (!said_.empty()) rows.push_back({.kind = Kind::Text, .text = said_, .id = "said"});
    // Names a row the way focusedRow() looks it up: by its id, or by its text when it has no id. A
    // button renamed here must be renamed in both places.
    firstFocus_ = "Save a backup";
    rows.push_back({.kind = Kind::Button, .text = "Save a backup", .action = [this] {
                        savedAs(DataFile::Backup, "Save a backup");
                    }});
    rows.push_back({.kind = Kind::Button, .text = "Export history (CSV)", .action = [this] {
                        savedAs(DataFile::Csv, "Export history (CSV)");
                    }});
    rows.push_back({.kind = Kind::Button, .text = "Restore from a backup", .action = [this] {
                        choose({.kind = FileChooser::Kind::Open,
                                .title = "Restore from a backup",
                                .acceptLabel = "Restore",
                                .proposed = {},
                                .chosen = [this](const std::filesystem::path& p) { offered(p); }});
                    }});
    rows.push_back({.kind = Kind::Button, .text = "Copies kept aside", .action = [this] {
                        said_.clear();
                        // Opening the list starts at its first page; coming back to it from a
                        // question keeps the page, as show() only limits it.
                        page_ = 0;
                        show(View::Kept);
                    }});
    rows.push_back({.kind = Kind::Button, .text = "Sync with a WebDAV folder", .action = [this] {
                        said_.clear();
                        show(View::Sync);
                    }});
    for (const DataDialogService::Choice& c : service_.choices()) {
        rows.push_back({.kind = Kind::Switch,
                        .text = c.name,
                        .action =
                            [this, name = c.name, on = c.on] {
                                // The wanted state is the opposite of the one this row was built
                                // with, so the rows are built again at once: a second press must
                                // see the new state, or it would ask for the same one twice.
                                service_.choose(name, !on);
                                build();
                            },
                        .on = c.on});
    }
    // The calendar entry has three cases: a pending reminder can be saved as a file, none pending
    // leaves a button that explains why, and a service without a calendar gets no row.
    if (service_.offersCalendar() && service_.reminderPending()) {
        rows.push_back({.kind = Kind::Button, .text = "Add to calendar", .action = [this] {
                            savedAs(DataFile::Calendar, "Add to calendar");
                        }});
    } else if (service_.offersCalendar()) {
        rows.push_back(
            {.kind = Kind::Button, .text = "Add to calendar: no reminder yet", .action = [this] {
                 said_ =
                     "No reminder is pending: each training day you finish sets "
                     "one for two days later.";
                 build();
             }});
    }
    if (service_.offersProgress()) {
        rows.push_back({.kind = Kind::Button, .text = "Your progress", .action = [this] {
                            // The dialog is marked as done before the progress is opened; press()
                            // or key() then returns this to its caller.
                            done_ = true;
                            service_.openProgress();
                        }});
    }
    rows.push_back({.kind = Kind::Button, .text = "Close", .action = [this] { done_ = true; }});
    return rows;
}

std::vector<DataDialogOverlay::Row> DataDialogOverlay::pathRows() {
    // The same view serves writing and reading, and the task decides the title, the wording and
    // the accept button's text. Without a task the rows still build, with neutral texts, and
    // accepting does nothing.
    const bool save = task_ && task_->kind == FileChooser::Kind::Save;
    std::vector<Row> rows;
    rows.push_back({.kind = Kind::Heading, .text = task_ ? task_->title : "File"});
    rows.push_back({.kind = Kind::Text,
                    .text = save ? "Type the path of the file to write."
                                 : "Type the path of the backup to restore."});
    if (!said_.empty()) rows.push_back({.kind = Kind::Text, .text = said_, .id = "said"});
    // The row points at the member that holds the text, not at a copy, so what was typed outlives
    // each rebuild of the rows.
    rows.push_back({.kind = Kind::Field, .text = "File", .value = &path_});
    const auto ok = [this] {
        if (!task_) return;
        std::string typed = path_;
        while (!typed.empty() && typed.back() == ' ') typed.pop_back();
        // Only trailing spaces have been dropped, so a path of nothing but spaces counts as empty
        // and the view stays open with a message.
        if (typed.empty()) {
            said_ = "Type the file's path first.";
            build();
            return;
        }
        std::filesystem::path p = typed;
        // A lone "~" or a leading "~/" means the home folder: "~/b.json" loses two characters and
        // becomes b.json under home_, while for "~" the smaller of 2 and 1 leaves an empty rest.
        // Other forms, such as "~name/b", are used as typed.
        if (typed == "~" || typed.starts_with("~/"))
            p = home_ / typed.substr(std::min<std::size_t>(2, typed.size()));
        // A copy, so the callback stays whole while it runs, whatever the views it leads to do
        // with task_. The main view is shown before the call, so the callback can put its own
        // message there or move on to another view.
        const Task task = *task_;
        said_.clear();
        show(View::Main);
        task.chosen(p);
    };
    // Needs to stay the first button of this view, since Enter in the field runs the first button
    // that acts. The id keeps its name steady while its text follows the task.
    rows.push_back({.kind = Kind::Button,
                    .text = task_ ? task_->acceptLabel : "OK",
                    .id = "accept",
                    .action = ok,
                    .half = true});
    rows.push_back({.kind = Kind::Button,
                    .text = "Cancel",
                    .action =
                        [this] {
                            said_ = "Nothing was changed.";
                            show(View::Main);
                        },
                    .half = true});
    firstFocus_ = "File";
    return rows;
}

std::vector<DataDialogOverlay::Row> DataDialogOverlay::choiceRows() {
    std::vector<Row> rows;
    rows.push_back({.kind = Kind::Heading, .text = "Restore from a backup"});
    rows.push_back(
        {.kind = Kind::Text, .text = "This backup can replace your history or be merged with it."});
    rows.push_back({.kind = Kind::Text, .text = offer_.replaceSays, .id = "replace-says"});
    rows.push_back({.kind = Kind::Text, .text = offer_.mergeSays, .id = "merge-says"});
    // The service gets only the choice between replacing and merging, no path: it acts on the
    // backup it was last offered, so offer() must have gone before. Its answer is shown on the
    // main view.
    const auto restore = [this](bool merge) {
        said_ = service_.restore(merge);
        show(View::Main);
    };
    rows.push_back({.kind = Kind::Button,
                    .text = "Replace",
                    .action = [restore] { restore(false); },
                    .description = offer_.replaceSays});
    rows.push_back({.kind = Kind::Button,
                    .text = "Merge",
                    .action = [restore] { restore(true); },
                    .description = offer_.mergeSays});
    rows.push_back({.kind = Kind::Button, .text = "Cancel", .action = [this] {
                        said_ = "Nothing was changed.";
                        show(View::Main);
                    }});
    // The focus starts on merging rather than on replacing the history, although the replacing
    // button comes first in the list.
    firstFocus_ = "Merge";
    return rows;
}

std::vector<DataDialogOverlay::Row> DataDialogOverlay::keptRows() {
    std::vector<Row> rows;
    rows.push_back({.kind = Kind::Heading, .text = "Copies kept aside"});
    rows.push_back({.kind = Kind::Text,
                    .text = copies_.empty()
                                ? "No copies are kept aside. The app keeps one before a reset, a "
                                  "restore, a merge or a sync replaces your save file."
                                : "The app keeps your save file aside before a reset, a restore, "
                                  "a merge or a sync replaces it, and never deletes a copy by "
                                  "itself."});
    if (!said_.empty()) rows.push_back({.kind = Kind::Text, .text = said_, .id = "said"});
    const std::size_t first = page_ * kCopiesPerPage;
    // The last page may be partly filled. As show() keeps the page in range, `first` is below the
    // number of copies whenever there are copies, which the focus choice at the end relies on.
    const std::size_t last = std::min(copies_.size(), first + kCopiesPerPage);
    for (std::size_t i = first; i < last; ++i) {
        const DataDialogService::KeptCopy& copy = copies_[i];
        // The index in the whole list, not on the page. The ids are needed because each copy has
        // buttons with the same texts, and the focus is found by id or text.
        const std::string n = std::to_string(i);
        rows.push_back({.kind = Kind::Text, .text = copy.line + ".", .id = "copy-" + n});
        rows.push_back({.kind = Kind::Button,
                        .text = "Restore",
                        .id = "restore-" + n,
                        .action =
                            [this, name = copy.name] {
                                // The name was captured by value, as the list and the rows may be
                                // replaced before or while this runs. A refused copy leaves the
                                // list open with the reason; otherwise the offer is kept for the
                                // question that follows.
                                offer_ = service_.offerKept(name);
                                if (!offer_.refusal.empty()) {
                                    said_ = offer_.refusal;
                                    build();
                                    return;
                                }
                                asked_ = name;
                                askDelete_ = false;
                                said_.clear();
                                show(View::KeptAsk);
                            },
                        .acts = copy.restorable,
                        .half = true,
                        .description = copy.line});
        rows.push_back({.kind = Kind::Button,
                        .text = "Delete",
                        .id = "delete-" + n,
                        .action =
                            [this, name = copy.name] {
                                // Nothing is deleted yet: the name and the flag tell the next view
                                // what to ask about.
                                asked_ = name;
                                askDelete_ = true;
                                said_.clear();
                                show(View::KeptAsk);
                            },
                        .half = true,
                        .description = copy.line});
    }
    if (first > 0) {
        rows.push_back({.kind = Kind::Button, .text = "Newer copies", .action = [this] {
                            // The button is there only when the page is above 0, so the unsigned
                            // page number cannot wrap round.
                            --page_;
                            said_.clear();
                            show(View::Kept);
                        }});
    }
    if (last < copies_.size()) {
        rows.push_back({.kind = Kind::Button, .text = "Older copies", .action = [this] {
                            ++page_;
                            said_.clear();
                            show(View::Kept);
                        }});
    }
    if (copies_.size() >= 2) {
        rows.push_back(
            {.kind = Kind::Button, .text = "Delete all copies for good", .action = [this] {
                 // No name means all the copies, both in the question's wording and in the call
                 // that deletes them. A single copy must therefore have its name set before the
                 // question is shown.
                 asked_.clear();
                 askDelete_ = true;
                 said_.clear();
                 show(View::KeptAsk);
             }});
    }
    rows.push_back({.kind = Kind::Button, .text = "Back", .action = [this] {
                        said_.clear();
                        show(View::Main);
                    }});
    // Starts on the first copy of the page. A copy that cannot be restored has a disabled button
    // there, so the focus goes to its delete button instead, and an empty list leaves only the way
    // back.
    firstFocus_ = copies_.empty() ? "Back" : "restore-" + std::to_string(first);
    if (!copies_.empty() && !copies_[first].restorable)
        firstFocus_ = "delete-" + std::to_string(first);
    return rows;
}

std::vector<DataDialogOverlay::Row> DataDialogOverlay::keptAskRows() {
    std::vector<Row> rows;
    // Both questions return to the list through this, and show() reads the copies again, so a copy
    // just deleted is gone from it. Captured by value in the actions, it outlives this method.
    const auto back = [this](std::string said) {
        said_ = std::move(said);
        show(View::Kept);
    };
    if (!askDelete_) {
        rows.push_back({.kind = Kind::Heading, .text = "Restore this copy"});
        // One string for the text on the card and for the button's description, so that both say
        // the same about what will be replaced.
        const std::string says = offer_.replaceSays + " Your history now is kept aside first.";
        rows.push_back({.kind = Kind::Text, .text = says, .id = "asks"});
        rows.push_back({.kind = Kind::Button,
                        .text = "Replace",
                        .action =
                            [this] {
                                said_ = service_.restoreKept(asked_);
                                show(View::Main);
                            },
                        .description = says});
        rows.push_back({.kind = Kind::Button, .text = "Cancel", .action = [back] {
                            back("Nothing was changed.");
                        }});
        firstFocus_ = "Replace";
        return rows;
    }
    const std::string asks = asked_.empty()
                                 ? "Delete every copy kept aside for good? They cannot be "
                                   "brought back."
                                 : "Delete this copy for good? It cannot be brought back.";
    rows.push_back({.kind = Kind::Heading, .text = "Delete for good"});
    rows.push_back({.kind = Kind::Text, .text = asks, .id = "asks"});
    rows.push_back({.kind = Kind::Button, .text = "Keep it", .action = [back] {
                        back("Nothing was changed.");
                    }});
    rows.push_back({.kind = Kind::Button,
                    .text = "Delete for good",
                    .action = [this, back] { back(service_.deleteKept(asked_)); },
                    .description = asks});
    firstFocus_ = "Keep it";  // the safe answer first
    return rows;
}

std::vector<DataDialogOverlay::Row> DataDialogOverlay::syncRows() {
    const DataDialogService::SyncState state = service_.syncState();
    // The message is taken over only when the serial has changed, once per answer. Without the
    // check, each draw, which builds this view again, would put the old answer back over a newer
    // message.
    if (state.saidSerial != syncSaidSerial_) {
        // A set-up or a stop that waited for the keyring has ended.
        syncSaidSerial_ = state.saidSerial;
        said_ = state.said;
    }
    std::vector<Row> rows;
    rows.push_back({.kind = Kind::Heading, .text = "Sync with a WebDAV folder"});
    if (!state.line.empty()) rows.push_back({.kind = Kind::Text, .text = state.line, .id = "line"});
    if (!said_.empty()) rows.push_back({.kind = Kind::Text, .text = said_, .id = "said"});
    // The three fields edit members, so building the rows at each draw does not disturb what is
    // being typed.
    rows.push_back({.kind = Kind::Field, .text = "Folder address", .value = &syncFolder_});
    rows.push_back({.kind = Kind::Field, .text = "User name", .value = &syncUser_});
    rows.push_back(
        {.kind = Kind::Field,
         .text = "App password",
         .description = state.setUp ? "Kept, not shown; type a new one to change it" : "",
         .value = &syncPassword_,
         .secret = true});
    // The first button of the view, so Enter in any of the three fields starts a sync with what
    // they hold.
    rows.push_back({.kind = Kind::Button, .text = "Sync now", .action = [this] {
                        said_ = service_.syncNow(syncFolder_, syncUser_, syncPassword_);
                        syncPassword_.clear();  // never kept in the dialog
                        // Builds without entering the view anew, so the address and user name stay
                        // as typed even if the service did not accept them.
                        build();
                    }});
    rows.push_back({.kind = Kind::Button,
                    .text = "Stop syncing",
                    .action =
                        [this] {
                            said_ = service_.stopSync();
                            // Enters the view anew, unlike a sync: the fields are filled again
                            // from the service's settings after the stop.
                            show(View::Sync);
                        },
                    .acts = state.setUp});
    rows.push_back({.kind = Kind::Button, .text = "Back", .action = [this] {
                        said_.clear();
                        syncPassword_.clear();
                        show(View::Main);
                    }});
    firstFocus_ = "Folder address";
    return rows;
}

// [SECTION] Tasks

void DataDialogOverlay::savedAs(DataFile file, const std::string& title) {
    // The proposed name is asked for now, but the file is written only once a path is known. The
    // callback needs just build(), since choose() and the typed path both show the main view
    // before calling it.
    choose({.kind = FileChooser::Kind::Save,
            .title = title,
            .acceptLabel = "Save",
            .proposed = service_.proposedName(file),
            .chosen = [this, file](const std::filesystem::path& p) {
                said_ = service_.save(file, p);
                build();
            }});
}

void DataDialogOverlay::offered(const std::filesystem::path& path) {
    // The service looks at the file first. A refusal ends on the main view with its reason, and
    // only an accepted backup leads to the question of replacing or merging, whose texts come from
    // this offer.
    offer_ = service_.offer(path);
    if (!offer_.refusal.empty()) {
        said_ = offer_.refusal;
        show(View::Main);
        return;
    }
    said_.clear();
    show(View::Choice);
}

void DataDialogOverlay::choose(Task task) {
    said_.clear();
    // Changes to the typed path, with `why` as the message above the field. It is used at once
    // when the portal is known to be missing, and later from the chooser's answer, which keeps its
    // own copy.
    const auto typed = [this](Task t, std::string why) {
        // A file to write is proposed whole, to be kept with Enter or replaced by what is
        // typed; a backup to read is typed on from the home folder.
        pathProposed_ = t.kind == FileChooser::Kind::Save;
        path_ = pathProposed_ ? (home_ / t.proposed).string() : home_.string() + "/";
        task_ = std::move(t);
        said_ = std::move(why);
        show(View::Path);
    };
    // Once the chooser has said there is no portal, later choices skip it. Another failure does
    // not set this, so the next choice tries the dialog again.
    if (noPortal_) {
        typed(std::move(task), "");
        return;
    }
    // Built before the chooser is asked, so the note about the open dialog cannot replace a view
    // set by an answer that comes straight away.
    choosing_ = true;
    build();
    FileChooser::Request request{task.kind, task.title, task.acceptLabel, task.proposed,
                                 parentWindow_};
    // The answer may come after this dialog is gone. The callback holds only a weak pointer and
    // checks it before it touches any member; a shared one would keep the mark alive and make the
    // check useless.
    std::weak_ptr<bool> alive = alive_;
    chooser_.ask(std::move(request), [this, alive, task, typed](const FileChooser::Answer& a) {
        if (alive.expired()) return;
        choosing_ = false;
        using Outcome = FileChooser::Answer::Outcome;
        switch (a.outcome) {
            case Outcome::Chosen:
                // The main view first, then the callback: a save puts its result there, and a
                // backup may go on to the replace or merge question. The other way round, this
                // call would close that question.
                show(View::Main);
                task.chosen(a.path);
                break;
            case Outcome::Cancelled:
                said_ = "Nothing was changed.";
                show(View::Main);
                break;
            case Outcome::NoPortal:
                noPortal_ = true;
                typed(task, "");
                break;
            case Outcome::Failed:
                typed(task, "The file dialog could not be used (" + a.why + "): type the path.");
                break;
        }
        // An answer arrives outside press() and key(), so no return value reports the change and
        // the owner is told through its callback, if it gave one.
        later();
    });
}

void DataDialogOverlay::later() {
    if (changed_) changed_();
}

// [SECTION] Drawing and layout

void DataDialogOverlay::draw(SdlRenderer& r) {
    // The sync's line changes by itself when a sync ends: its view is built again each time.
    if (view_ == View::Sync) build();
    // Lay out: wrap every text, then place the rows top to bottom on the card.
    struct Laid {
        std::vector<std::string> lines;
        double height = 0;
    };
    // Two passes are needed: the card is drawn under its rows, so its height, and with it the top
    // of the first row, must be known before any row is drawn.
    std::vector<Laid> laid(rows_.size());
    double height = kPad;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        Laid& l = laid[i];
        switch (row.kind) {
            case Kind::Heading:
                l.lines = r.wrap(kHeadingStyle, row.text, kTextW);
                l.height = r.lineSkip(kHeadingStyle) * static_cast<double>(l.lines.size());
                break;
            case Kind::Text:
            case Kind::Picture:
                l.lines = r.wrap(kTextStyle, row.text, kTextW);
                l.height = r.lineSkip(kTextStyle) * static_cast<double>(l.lines.size());
                break;
            case Kind::Field:
                l.height = r.lineSkip(kLabelStyle) + 4 + kFieldH;
                break;
            case Kind::Button:
            case Kind::Switch:
                l.height = kButtonRowH;
                break;
        }
        // The second of two half-width buttons shares the first one's line and adds no height: a
        // pair adds 64 + 12 = 76 once. The drawing pass repeats this test, and the two must agree
        // or the rows would leave the card.
        const bool joined = i > 0 && rows_[i - 1].half && row.half;
        if (!joined) height += l.height + kRowGap;
    }
    // Each line added a gap below it, and the last one's is taken back here. Two lines of buttons
    // give 36 + 76 + 76 + 24 = 212, which is two pads, two buttons and one gap.
    height += kPad - kRowGap;
    // Centred on 500 while it fits: a height of 400 starts at 300. A card taller than 952 would
    // start above 24, so it is held there and grows downwards only.
    const Box whole{kCardX, std::max(kTop, kCardMiddle - height / 2), kCardW, height};
    dim(r);
    card(r, whole);
    double y = whole.y + kPad;
    const double x0 = kCardX + kPad;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        const Laid& l = laid[i];
        const bool joined = i > 0 && rows_[i - 1].half && row.half;
        // Goes back up to the line of the button before; the step at the end of the loop then
        // moves below both.
        if (joined) y -= l.height + kRowGap;
        // A half is (488 - 12) / 2 = 238 wide. The second starts at 76 + 238 + 12 = 326 and ends
        // at 564, level with the full-width rows.
        const double w = row.half ? (kTextW - kRowGap) / 2 : kTextW;
        const double x = joined ? x0 + w + kRowGap : x0;
        switch (row.kind) {
            case Kind::Heading:
                row.box = Box{x0, y, kTextW, l.height};
                paragraph(r, kHeadingStyle, l.lines, y);
                break;
            case Kind::Text:
            case Kind::Picture:
                row.box = Box{x0, y, kTextW, l.height};
                paragraph(r, kTextStyle, l.lines, y);
                break;
            case Kind::Field: {
                const double skip = r.lineSkip(kLabelStyle);
                r.styledText(kLabelStyle, x0, y + skip / 2, Align::Left, row.text);
                // Only the input frame, without the label above it, so this is the area that
                // parts() reports for the field.
                row.box = Box{x0, y + skip + 4, kTextW, kFieldH};
                const Box& b = row.box;
                r.shape(roundRectSvg(b.w, b.h, 12, "#ffffff", "#1d2b4f", 3), b.w, b.h, b.cx(),
                        b.cy());
                const std::string shown = row.secret ? dots(*row.value) : *row.value;
                // The end of a long text, where the caret is, stays in the box.
                std::string tail = shown;
                // Drops whole characters from the front, never single bytes, until the rest fits
                // in 488 - 28 = 460 units. Only the drawn copy is cut, not the value.
                while (!tail.empty() && r.textWidth(kFieldStyle, tail) > b.w - 28)
                    tail.erase(0, nextCharacter(tail, 0));
                // An empty field shows its description as a grey hint, as with a password that is
                // already kept.
                if (tail.empty() && !row.description.empty()) {
                    r.styledText(TextStyle{false, 20, kGrey}, b.x + 12, b.cy(), Align::Left,
                                 row.description);
                } else {
                    const bool proposed = row.value == &path_ && pathProposed_;
                    if (proposed && !tail.empty()) {
                        // Shown selected, as the text the first key typed replaces.
                        r.fill(b.x + 10, b.cy() - 16, r.textWidth(kFieldStyle, tail) + 6, 32,
                               SDL_Color{0xcf, 0xe0, 0xff, 255});
                    }
                    r.styledText(kFieldStyle, b.x + 12, b.cy(), Align::Left, tail);
                }
                // Compares with the text alone, which is enough as long as the fields have no id;
                // one with an id would also need focusedRow()'s rule here.
                if (focused() == row.text) {
                    const double caretX = b.x + 14 + r.textWidth(kFieldStyle, tail);
                    r.fill(caretX, b.cy() - 14, 2, 28, kNavy);
                }
                break;
            }
            case Kind::Button:
                row.box = Box{x, y, w, kButtonRowH};
                button(r, row.box, row.text, row.acts ? kSecondary : kDisabled, 24);
                break;
            case Kind::Switch: {
                row.box = Box{x0, y, kTextW, kButtonRowH};
                const Box& b = row.box;
                r.shape(roundRectSvg(b.w, b.h, 22, "#ffffff", "#9fb0cc", 3), b.w, b.h, b.cx(),
                        b.cy());
                r.styledText(kButtonStyle, b.x + 20, b.cy(), Align::Left, row.text);
                const Box pill{b.x + b.w - 116, b.y + 12, 96, b.h - 24};
                r.shape(roundRectSvg(pill.w, pill.h, pill.h / 2, row.on ? "#3b6fd8" : "#c3cad6",
                                     row.on ? "#2a55b0" : "#aab4c4", 2),
                        pill.w, pill.h, pill.cx(), pill.cy());
                r.styledText(TextStyle{true, 20, row.on ? kWhite : kNavy}, pill.cx(), pill.cy(),
                             Align::Center, row.on ? "On" : "Off");
                break;
            }
        }
        y += l.height + kRowGap;
    }
}

std::vector<OverlayPart> DataDialogOverlay::parts() const {
    std::vector<OverlayPart> out;
    for (const Row& row : rows_) {
        OverlayPart p;
        p.kind = row.kind;
        p.name = row.text;
        p.id = row.id;
        p.box = row.box;
        p.acts = row.acts;
        p.on = row.on;
        p.description = row.description;
        p.secret = row.secret;
        if (row.value != nullptr) {
            // A password never leaves the dialog, not even to a screen reader: it hears dots.
            p.value = row.secret ? dots(*row.value) : *row.value;
            // Text is only added or removed at its end, so the caret is always there. It counts
            // bytes of the reported value, which for a password are those of the dots.
            p.caret = p.value.size();
        }
        out.push_back(std::move(p));
    }
    return out;
}

// [SECTION] Presses and keys

DataDialogOverlay::Row* DataDialogOverlay::focusedRow() {
    // The pointer is good only until the next build(). Where two rows share a name, the first one
    // wins.
    for (Row& row : rows_)
        if ((row.id.empty() ? row.text : row.id) == focused()) return &row;
    return nullptr;
}

bool DataDialogOverlay::press(double x, double y) {
    for (Row& row : rows_) {
        // The boxes are those of the last draw. The first row that holds the point ends the
        // search, even when it is a text or a disabled button and nothing happens.
        if (!row.box.contains(x, y)) continue;
        if ((row.kind == Kind::Button || row.kind == Kind::Switch) && row.acts && row.action) {
            const std::function<void()> action = row.action;  // the rows may be rebuilt by it
            action();
        }
        break;
    }
    return done_;
}

bool DataDialogOverlay::key(SDL_Keycode key) {
    Row* row = focusedRow();
    if (row != nullptr && row->kind == Kind::Field && row->value != nullptr) {
        std::string& value = *row->value;
        switch (key) {
            case SDLK_BACKSPACE:
                // A proposed path is drawn as selected, so the first Backspace removes all of it,
                // and later ones take one character each.
                if (&value == &path_ && pathProposed_) {
                    pathProposed_ = false;
                    value.clear();
                    return false;
                }
                if (!value.empty())
                    value.erase(value.size() - previousCharacter(value, value.size()));
                return false;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
            case SDLK_RETURN2:
                // Enter in a field does what the view is for.
                for (Row& r : rows_) {
                    // The first button that acts decides, so the order of the rows matters: it is
                    // the accept button for a path and the sync button in the sync view. The
                    // action may replace the rows being walked, hence the copy and the break right
                    // after it.
                    if (r.kind == Kind::Button && r.acts && r.action) {
                        const std::function<void()> action = r.action;
                        action();
                        break;
                    }
                }
                return done_;
            default:
                break;
        }
    }
    if (key == SDLK_ESCAPE) {
        // Escape closes the dialog only from the main view; elsewhere it goes one step back, from
        // a question about a copy to the list and from the others to the main view.
        if (view_ == View::Main) return true;
        // The list and the sync view asked nothing, so leaving them says nothing; the other views
        // were left without an answer, which the message confirms.
        said_ = view_ == View::Sync || view_ == View::Kept ? "" : "Nothing was changed.";
        syncPassword_.clear();
        show(view_ == View::KeptAsk ? View::Kept : View::Main);
    }
    return done_;
}

bool DataDialogOverlay::text(std::string_view typed) {
    Row* row = focusedRow();
    if (row == nullptr || row->kind != Kind::Field || row->value == nullptr) return false;
    for (const char c : typed) {
        // The cast matters: where char is signed, the bytes of a character such as "é" would be
        // negative and taken for control bytes. One control byte drops the whole piece of text.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;  // no control bytes
    }
    // The first text typed replaces the proposed path instead of being added to it.
    if (row->value == &path_ && pathProposed_) {
        pathProposed_ = false;
        path_.clear();
    }
    // All of the text or none of it, so no character is cut in half at the limit: with 2046 bytes
    // held, a three-byte character would make 2049 and is left out.
    if (row->value->size() + typed.size() <= kFieldMax) row->value->append(typed);
    return false;
}

}  // namespace vantor::sdl
