// "Your data" in the window: an overlay drawn by the window that offers what the browser's data
// dialog offers, without the command line: a backup saved, the history exported as CSV, a
// backup restored (Replace or Merge, after seeing what each gives), the copies kept aside
// (restored after seeing what one gives, deleted one or all for good after asking), the sync
// with a WebDAV folder (set up, Sync now, Stop syncing), and the person's switches (Rest
// sounds; Reminders and Add to calendar where the app has them).
//
// It is a few views, one at a time, each a list of rows (heading, text, button, switch, field)
// from which its drawing, its presses, its keyboard stops and what a screen reader meets (its
// parts) all come. Files are chosen through the desktop's file dialog (FileChooser, the XDG
// desktop portal) where there is one, else typed into a path field. What each task does is the
// DataDialogService's, which the window app supplies.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_file_chooser.hpp"
#include "platform/sdl/sdl_overlays.hpp"

namespace vantor::sdl {

// The files the dialog writes out.
enum class DataFile { Backup, Csv, Calendar };

// What the dialog's tasks do, each answering in a sentence the dialog shows.
class DataDialogService {
  public:
    virtual ~DataDialogService() = default;

    // "Your history: 3 training days, 74 push-ups in all."
    virtual std::string summary() = 0;
    // The name a file is proposed under ("vantor-chest-workout-2026-03-05.ini").
    virtual std::string proposedName(DataFile file) = 0;
    // Writes the file to `to`; what happened.
    virtual std::string save(DataFile file, const std::filesystem::path& to) = 0;

    // A file offered for a restore, checked: `refusal` (a whole sentence) when it cannot be
    // restored, else what each way gives, in sentences ("Replace: ...", "Merge: ..."; Merge
    // empty for a kept copy, which only replaces).
    struct Offer {
        std::string refusal;
        std::string replaceSays;
        std::string mergeSays;
    };
    virtual Offer offer(const std::filesystem::path& backup) = 0;
    // Restores the file last offered; what happened.
    virtual std::string restore(bool merge) = 0;

    struct KeptCopy {
        std::string name;  // the file's name in the data folder
        std::string line;  // what the person reads of it
        bool restorable = false;
    };
    virtual std::vector<KeptCopy> keptCopies() = 0;
    virtual Offer offerKept(const std::string& name) = 0;
    virtual std::string restoreKept(const std::string& name) = 0;
    // Deletes the copy `name` for good, or every copy when `name` is empty.
    virtual std::string deleteKept(const std::string& name) = 0;

    struct SyncState {
        bool setUp = false;
        std::string folder;
        std::string user;
        std::string line;  // the last sync's time and outcome, or what to do
        // What a Sync now or a Stop syncing came to when it came later than its press (it
        // waited for the keyring), and a number that changes with each such answer.
        std::string said;
        unsigned long saidSerial = 0;
    };
    virtual SyncState syncState() = 0;
    // Sets syncing up with what was typed when it differs from what is kept (or a password was
    // typed), then syncs; what happened so far (a sync's end comes later, in syncState(), and
    // so does the end of a set-up that waits for the keyring).
    virtual std::string syncNow(const std::string& folder, const std::string& user,
                                const std::string& password) = 0;
    // Stops syncing; what happened so far (the end may come later, as with syncNow).
    virtual std::string stopSync() = 0;

    // The person's on-off choices, by name ("Rest sounds", "Reminders"), in the order shown.
    struct Choice {
        std::string name;
        bool on = false;
    };
    virtual std::vector<Choice> choices() = 0;
    virtual void choose(const std::string& name, bool on) = 0;
    // Whether "Add to calendar" is offered (the app can write the next reminder's event).
    virtual bool offersCalendar() = 0;
    // Whether a reminder is pending for the calendar's event; with none, the button says so
    // and asks for no file.
    virtual bool reminderPending() { return true; }
    // Whether "Your progress" is offered, and what it does: the progress view shows once the
    // dialog has closed.
    virtual bool offersProgress() { return false; }
    virtual void openProgress() {}
};

class DataDialogOverlay final : public Overlay {
  public:
    // `chooser` asks the desktop for files; `parentWindow` ("x11:XID", or "") names the window
    // its dialog belongs to; `changed` is called when an answer that came later changed what
    // the dialog shows (the queue's changed()). `home` is where typed paths start.
    DataDialogOverlay(DataDialogService& service, FileChooser& chooser, std::string parentWindow,
                      std::function<void()> changed, std::filesystem::path home);

    void draw(SdlRenderer& renderer) override;
    bool press(double x, double y) override;
    bool key(SDL_Keycode key) override;
    bool text(std::string_view typed) override;
    std::string_view title() const override { return "Your data"; }
    std::vector<OverlayPart> parts() const override;
    std::string firstFocus() const override { return firstFocus_; }

    // Copies kept aside shown on one page of their view.
    static constexpr std::size_t kCopiesPerPage = 3;

  private:
    enum class View { Main, Path, Choice, Kept, KeptAsk, Sync };
    // One row of a view; what it draws, where (laid out by draw()), and what a press does.
    struct Row {
        OverlayPart::Kind kind = OverlayPart::Kind::Text;
        std::string text{};  // words, or a button's, switch's or field's name
        std::string id{};    // the part's key where the name is not unique
        std::function<void()> action{};
        bool acts = true;
        bool on = false;    // a switch's state
        bool half = false;  // shares its line with the next half row
        std::string description{};
        std::string* value = nullptr;  // a field's text
        bool secret = false;
        Box box{};
    };
    // A file to be chosen for a task: what the chooser asks, and what is done with the path.
    struct Task {
        FileChooser::Kind kind = FileChooser::Kind::Open;
        std::string title{};
        std::string acceptLabel{};
        std::string proposed{};
        std::function<void(const std::filesystem::path&)> chosen{};
    };

    void show(View view);
    void build();
    std::vector<Row> mainRows();
    std::vector<Row> pathRows();
    std::vector<Row> choiceRows();
    std::vector<Row> keptRows();
    std::vector<Row> keptAskRows();
    std::vector<Row> syncRows();
    void choose(Task task);
    void savedAs(DataFile file, const std::string& title);
    void offered(const std::filesystem::path& path);
    Row* focusedRow();
    void later();  // an answer came: the dialog is built and said again

    DataDialogService& service_;
    FileChooser& chooser_;
    std::string parentWindow_;
    std::function<void()> changed_;
    std::filesystem::path home_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    View view_ = View::Main;
    std::vector<Row> rows_;
    std::string firstFocus_;
    std::string said_;       // how the last task went
    bool done_ = false;      // Close was pressed
    bool noPortal_ = false;  // the desktop has no file dialog: paths are typed
    bool choosing_ = false;  // the desktop's file dialog is open

    // The view's own state.
    std::optional<Task> task_;        // Path: the task the path is for
    std::string path_;                // Path: the field's text
    bool pathProposed_ = false;       // Path: the text is the proposed file, replaced whole
    DataDialogService::Offer offer_;  // Choice and KeptAsk (restore): what it gives
    std::vector<DataDialogService::KeptCopy> copies_;
    std::size_t page_ = 0;
    std::string asked_;  // KeptAsk: the copy asked about ("" with deleting: every copy)
    bool askDelete_ = false;
    std::string syncFolder_, syncUser_, syncPassword_;
    unsigned long syncSaidSerial_ = 0;  // Sync: the service's late answer last shown
};

}  // namespace vantor::sdl
