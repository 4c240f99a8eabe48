// The app in the browser. main() hands over to the page (platform/web/web_library.js), which
// takes the single-instance lock, loads the data folder from IndexedDB and then calls
// vantor_web_start(launch); from then on it calls vantor_web_tick() on every beat of its frame loop
// and the other functions below as the user acts.
#include <emscripten/emscripten.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/engine.hpp"
#include "app/platform.hpp"
#include "app/screen.hpp"
#include "files/files.hpp"
#include "platform/web/web_backend.hpp"
#include "platform/web/web_bridge.hpp"
#include "save/json.hpp"
#include "save/save_check.hpp"
#include "save/save_file.hpp"
#include "shell/app.hpp"
#include "shell/frame_beat.hpp"
#include "web/running.hpp"

namespace {

using vantor::web::kDataDir;
constexpr std::size_t kMaxSaveBytes = std::size_t{64} << 20;

struct Running {
    vantor::web::WebBackend backend{kDataDir};
    vantor::App app{backend.platform()};
    bool describeOwed = false;  // the screen drawn last is still to be described to the page
};

std::unique_ptr<Running> gRunning;
std::string gAnswer;  // the text the last call below returned, alive until the next

// What a call below hands the page, as JSON text kept alive until the next call.
const char* answerJson(const vantor::json::Json& value) {
    gAnswer = vantor::json::dump(value);
    return gAnswer.c_str();
}

}  // namespace

vantor::App* vantor::web::runningApp() {
    return gRunning ? &gRunning->app : nullptr;
}

vantor::Platform* vantor::web::runningPlatform() {
    return gRunning ? &gRunning->backend.platform() : nullptr;
}

std::string vantor::web::readText(const std::filesystem::path& path) {
    const vantor::files::FileRead read = vantor::files::readWhole(path, kMaxSaveBytes);
    return read.outcome == vantor::files::ReadOutcome::Read ? read.text : std::string();
}

std::string vantor::web::saveText() {
    return readText(std::filesystem::path(kDataDir) / std::string(vantor::save::kFileName));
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

// The save file's days and push-ups: {"days":N,"total":T,"saved":true|false}. The page reads it
// at start and after each write-back (whether the history is worth asking to keep).
EMSCRIPTEN_KEEPALIVE const char* vantor_web_data_summary() {
    const std::string text = vantor::web::saveText();
    const vantor::save::CheckedSave now = vantor::save::checkSaveFile(text);
    return answerJson({{"days", now.days}, {"total", now.total}, {"saved", !text.empty()}});
}

// The save file's day count, by which the page sees that a training day was saved (the sync's
// look once a second).
EMSCRIPTEN_KEEPALIVE double vantor_web_sync_day() {
    if (!gRunning) return -1;
    vantor::IniStore& store = gRunning->app.store();
    store.open(vantor::save::kFileName);
    const double day = store.readReal(vantor::save::kSave1, vantor::save::kDay, 0);
    store.close();
    return day;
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
