// The app in the browser. main() hands over to the page (platform/web/web_library.js), which
// takes the single-instance lock, loads the data folder from IndexedDB and then calls
// vantor_web_start(); from then on it calls vantor_web_tick() on every beat of its frame loop and
// the other functions below as the user acts.
#include <emscripten/emscripten.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/engine.hpp"
#include "app/screen.hpp"
#include "files/files.hpp"
#include "platform/web/web_backend.hpp"
#include "platform/web/web_bridge.hpp"
#include "save/json.hpp"
#include "save/save_check.hpp"
#include "save/save_file.hpp"
#include "shell/app.hpp"
#include "shell/backup.hpp"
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

}  // namespace

vantor::App* vantor::web::runningApp() {
    return gRunning ? &gRunning->app : nullptr;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE void vantor_web_start() {
    if (gRunning) return;
    gRunning = std::make_unique<Running>();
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

EMSCRIPTEN_KEEPALIVE void vantor_web_interstitial_picture() {
    if (gRunning) gRunning->backend.interstitialPictureChanged();
}

EMSCRIPTEN_KEEPALIVE void vantor_web_banner() {
    if (gRunning) gRunning->backend.bannerPressed();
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

// The training-day log as CSV, as the desktop's --export-csv writes it.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_csv() {
    gAnswer = vantor::trainingLogCsv(vantor::IniDocument::parse(saveText()));
    return gAnswer.c_str();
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
