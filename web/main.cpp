// The app in the browser. main() hands over to the page (platform/web/web_library.js), which
// takes the single-instance lock, loads the data folder from IndexedDB and then calls
// vantor_web_start(launch); from then on it calls vantor_web_tick() on every beat of its frame loop and
// the other functions below as the user acts.
#include <emscripten/emscripten.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "app/screen.hpp"
#include "files/files.hpp"
#include "platform/web/web_backend.hpp"
#include "platform/web/web_bridge.hpp"
#include "program/datetime.hpp"
#include "progress/progress_json.hpp"
#include "progress/progress_source.hpp"
#include "save/json.hpp"
#include "save/kept_copies.hpp"
#include "save/save_check.hpp"
#include "save/save_file.hpp"
#include "shell/app.hpp"
#include "shell/backup.hpp"
#include "shell/calendar.hpp"
#include "shell/csv_export.hpp"
#include "shell/frame_beat.hpp"
#include "web/running.hpp"

namespace {

constexpr const char* kDataDir = "/data";
// Where the page puts a file offered as a backup before asking about it: outside the data
// folder, so it is never written back.
constexpr const char* kOffered = "/tmp/vantor-offered.ini";
constexpr std::size_t kMaxSaveBytes = std::size_t{64} << 20;

struct Running {
    vantor::web::WebBackend backend{kDataDir};
    vantor::App app{backend.platform()};
    bool describeOwed = false;  // the screen drawn last is still to be described to the page
};

std::unique_ptr<Running> gRunning;
vantor::progress::ProgressSource gProgress;  // the progress view, made once per change
std::string gAnswer;  // the text the last call below returned, alive until the next

std::string readText(const std::filesystem::path& path) {
    const vantor::files::FileRead read = vantor::files::readWhole(path, kMaxSaveBytes);
    return read.outcome == vantor::files::ReadOutcome::Read ? read.text : std::string();
}

std::string saveText() {
    return readText(std::filesystem::path(kDataDir) / std::string(vantor::save::kFileName));
}

// What a call below hands the page, as JSON text kept alive until the next call.
const char* answerJson(const vantor::json::Json& value) {
    gAnswer = vantor::json::dump(value);
    return gAnswer.c_str();
}

vantor::json::Json outcomeJson(const vantor::RestoreOutcome& o) {
    return {{"days", o.days}, {"total", o.total}};
}

// The page's Date, which knows the device's time zone, for the calendar event's time in UTC.
std::optional<std::int64_t> pageSystemSecondsOf(double dateTime) {
    const vantor::program::CivilDateTime c = vantor::program::toCivil(dateTime);
    const double seconds =
        vantor_js_system_seconds_of(c.year, c.month, c.day, c.hour, c.minute, c.second);
    if (!std::isfinite(seconds)) return std::nullopt;
    return static_cast<std::int64_t>(seconds);
}

}  // namespace

vantor::App* vantor::web::runningApp() {
    return gRunning ? &gRunning->app : nullptr;
}

extern "C" {

// `launch` is 0 when the page starts the app within a visit that launched it already (loaded
// again after a restore, a tab taking over from another): only a launch shows the interstitial.
EMSCRIPTEN_KEEPALIVE void vantor_web_start(int launch) {
    if (gRunning) return;
    gRunning = std::make_unique<Running>();
    if (launch == 0) gRunning->backend.continuesVisit();
    gRunning->app.launch();
}

// The installed app's shortcut to the training overview (the manifest's "Training"): the app,
// just launched, goes there as the main menu's Training button takes it, in its next frame.
EMSCRIPTEN_KEEPALIVE void vantor_web_open_training() {
    if (!gRunning) return;
    gRunning->app.engine().switchRoom(vantor::Room::Training);
    vantor_js_wake();
}

// One task of the page's beat: the frames due now, and in how many milliseconds the next task
// is due (0: a catch-up goes on; -1: nothing is due, and the page sets no timer).
EMSCRIPTEN_KEEPALIVE double vantor_web_tick(double nowMs) {
    if (!gRunning) return -1;
    Running& r = *gRunning;
    // This task draws the picture a catch-up in slices ended on.
    const bool caughtUp = r.backend.catchUp() == vantor::CatchUp::DrawOwed;
    bool drew = false;
    const double wait =
        vantor::tickByTheClock(r.backend, r.app, nowMs, vantor::web::WebBackend::kSliceMs, &drew);
    // What the screen says changes only with what it draws. After a catch-up it is said in a task
    // of its own, the next: the page lays the new screen's words and buttons out and takes the
    // focus to its heading, which with the picture would make one long task.
    if (drew && caughtUp) {
        r.describeOwed = true;
        return 0;
    }
    if (drew || r.describeOwed) r.backend.describe(r.app.describe());
    r.describeOwed = false;
    return wait;
}

// The page is being hidden or closed: a save still waiting gets its last try before the data
// folder is written back to IndexedDB.
EMSCRIPTEN_KEEPALIVE void vantor_web_hidden() {
    if (gRunning) gRunning->backend.hidden([] { gRunning->app.quit(); });
}

EMSCRIPTEN_KEEPALIVE void vantor_web_repaint() {
    if (gRunning) gRunning->backend.invalidate();
}

EMSCRIPTEN_KEEPALIVE void vantor_web_press(double x, double y) {
    if (gRunning) gRunning->backend.press(x, y);
}

EMSCRIPTEN_KEEPALIVE void vantor_web_dialog_done(int id, int confirmed, int value) {
    if (gRunning) gRunning->backend.dialogDone(id, confirmed != 0, value);
}

EMSCRIPTEN_KEEPALIVE void vantor_web_consent_done(int allowed) {
    if (gRunning) gRunning->backend.consentDone(allowed != 0);
}

EMSCRIPTEN_KEEPALIVE void vantor_web_share_done(int sent) {
    if (gRunning) gRunning->backend.shareDone(sent != 0);
}

EMSCRIPTEN_KEEPALIVE void vantor_web_share_page_done(int opened, int copied) {
    if (gRunning) gRunning->backend.sharePageDone(opened != 0, copied != 0);
}

EMSCRIPTEN_KEEPALIVE void vantor_web_interstitial_picture() {
    if (gRunning) gRunning->backend.interstitialPictureChanged();
}

EMSCRIPTEN_KEEPALIVE void vantor_web_banner() {
    if (gRunning) gRunning->backend.bannerPressed();
}

// [SECTION] The progress view

// The progress view of the save file as it stands, with its calendar's page `page` (0: the 16
// weeks to today's), as progress/progress_json.hpp gives it; the model is made again only when
// the save file changed or the date did.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_progress(int page) {
    if (!gRunning) return answerJson(nullptr);
    const vantor::progress::ProgressView& view =
        gProgress.view(gRunning->app.store(), gRunning->backend.platform().clock.now());
    return answerJson(vantor::progress::progressJson(view, page));
}

// How many times the progress view's model was made, for the checks of its once per change.
EMSCRIPTEN_KEEPALIVE double vantor_web_progress_computed() {
    return static_cast<double>(gProgress.computed());
}

// [SECTION] The data dialog

// The save file's days and push-ups: {"days":N,"total":T,"saved":true|false}.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_data_summary() {
    const std::string text = saveText();
    const vantor::save::CheckedSave now = vantor::save::checkSaveFile(text);
    return answerJson({{"days", now.days}, {"total", now.total}, {"saved", !text.empty()}});
}

// Checks the file the page put at kOffered: {"refusal":"why"} for one that is no backup, else
// what Replace and Merge would leave, {"replace":{"days":N,"total":T},"merge":{...}}.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_offer() {
    const std::string offered = readText(kOffered);
    const vantor::save::CheckedSave backup = vantor::save::checkSaveFile(offered);
    if (!backup.passed()) return answerJson({{"refusal", backup.refusal}});
    const std::string current = saveText();
    using vantor::RestoreMode;
    return answerJson(
        {{"replace",
          outcomeJson(vantor::restoreOutcome(current, offered, backup, RestoreMode::Replace))},
         {"merge",
          outcomeJson(vantor::restoreOutcome(current, offered, backup, RestoreMode::Merge))}});
}

// Restores the offered file (merge: 1 merges it in, 0 replaces), the current save file kept
// aside first: "" when done, else why not. The offered file is removed either way.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_restore(int merge) {
    const std::string offered = readText(kOffered);
    std::error_code ec;
    std::filesystem::remove(kOffered, ec);
    const vantor::save::CheckedSave backup = vantor::save::checkSaveFile(offered);
    gAnswer.clear();
    if (!backup.passed()) {
        gAnswer = backup.refusal;
        return gAnswer.c_str();
    }
    const vantor::RestoreMode mode =
        merge != 0 ? vantor::RestoreMode::Merge : vantor::RestoreMode::Replace;
    const std::string text = vantor::restoredText(saveText(), offered, backup, mode);
    std::filesystem::path keptAs;
    const vantor::files::Status installed =
        vantor::installSave(kDataDir, text, vantor::keptKindOf(mode), keptAs);
    if (!installed) gAnswer = installed.message();
    vantor_js_wake();  // written back, and a record page showing it drawn again, at once
    return gAnswer.c_str();
}

// [SECTION] The copies kept aside (save/kept_copies.hpp)

// Every kept copy, newest first: [{"name","line","saveFile","days","total"}, ...].
EMSCRIPTEN_KEEPALIVE const char* vantor_web_kept_copies() {
    vantor::json::Json list = vantor::json::Json::array();
    for (const vantor::save::KeptCopy& c : vantor::save::listKeptCopies(kDataDir)) {
        list.push_back({{"name", c.name},
                        {"line", vantor::save::keptCopyLine(c)},
                        {"saveFile", c.saveFile},
                        {"days", c.days},
                        {"total", c.total}});
    }
    return answerJson(list);
}

// What restoring the copy `name` would give, {"replace":{"days":N,"total":T}}, or
// {"refusal":"why"}.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_kept_offer(const char* name) {
    const vantor::KeptCopyOffer offer = vantor::offerKeptCopy(kDataDir, name);
    if (!offer.passed()) return answerJson({{"refusal", offer.refusal}});
    return answerJson({{"replace", outcomeJson(offer.outcome)}});
}

// Restores the copy `name` over the save file, which is kept aside first: "" when done, else
// why not.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_kept_restore(const char* name) {
    gAnswer = vantor::restoreKeptCopy(kDataDir, name).refusal;
    vantor_js_wake();
    return gAnswer.c_str();
}

// Deletes the copy `name` for good, or every copy when `name` is empty: "" when done, else why
// not.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_kept_delete(const char* name) {
    const std::string_view which = name;
    const vantor::files::Status deleted = which.empty()
                                              ? vantor::save::deleteAllKeptCopies(kDataDir)
                                              : vantor::save::deleteKeptCopy(kDataDir, which);
    gAnswer = deleted ? std::string() : deleted.message();
    vantor_js_wake();
    return gAnswer.c_str();
}

// The training-day log as CSV, as the desktop's --export-csv writes it.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_csv() {
    gAnswer = vantor::trainingLogCsv(vantor::IniDocument::parse(saveText()));
    return gAnswer.c_str();
}

// The next reminder as a calendar event (shell/calendar.hpp), made at `stampSeconds` (the system
// time): {"ics":TEXT,"name":FILE NAME,"fireTime":"YYYY-MM-DDTHH:MM:SS"} (its local time);
// {"none":true} when no reminder is pending; {"refusal":"why"} when the reminder file cannot be
// read.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_calendar(double stampSeconds) {
    std::vector<vantor::shared::Reminder> pending;
    std::string why;
    if (!vantor::readPendingReminders(kDataDir, pending, why))
        return answerJson({{"refusal", why}});
    const auto event = vantor::nextReminderEvent(
        pending, vantor_js_local_now(), static_cast<std::int64_t>(std::floor(stampSeconds)),
        pageSystemSecondsOf);
    if (!event) return answerJson({{"none", true}});
    return answerJson({{"ics", event->text},
                       {"name", vantor::kCalendarFileName},
                       {"fireTime", vantor::program::isoText(event->reminder.fireTime)}});
}

// The preference "Rest sounds and vibration": 1 on, 0 off; set, it is kept in the preferences
// file (written back to IndexedDB at the end of the beat's next task).
EMSCRIPTEN_KEEPALIVE int vantor_web_rest_cues() {
    return gRunning && gRunning->app.restCues() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vantor_web_set_rest_cues(int on) {
    if (!gRunning) return;
    gRunning->app.setRestCues(on != 0);
    vantor_js_wake();  // the beat's next task writes it back
}

// The preference "Reminders": 1 on, 0 off; set, it is kept in the preferences file (written
// back to IndexedDB at the end of the beat's next task), where the service worker reads it too.
EMSCRIPTEN_KEEPALIVE int vantor_web_reminders() {
    return gRunning && gRunning->app.reminders() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void vantor_web_set_reminders(int on) {
    if (!gRunning) return;
    gRunning->app.setReminders(on != 0);
    vantor_js_wake();  // the beat's next task writes it back
}

// The frames the app has actually run (counted frames not included), for the checks of its
// sleep; nothing is run by asking.
EMSCRIPTEN_KEEPALIVE double vantor_web_frames_ran() {
    return gRunning ? static_cast<double>(gRunning->app.engine().framesRun()) : 0;
}

// The frames the clock has made so far, with every one of them that is due run: the page's
// checks wait on it.
EMSCRIPTEN_KEEPALIVE double vantor_web_frames_run() {
    if (!gRunning) return 0;
    bool drew = false;
    vantor::tickByTheClock(gRunning->backend, gRunning->app, vantor_js_ms(), 1e9, &drew);
    if (drew) gRunning->backend.describe(gRunning->app.describe());
    vantor_js_wake();  // the beat's next task may be due sooner now
    return static_cast<double>(gRunning->backend.framesCounted());
}

}  // extern "C"

int main() {
    vantor_js_boot(kDataDir);
    return 0;
}
