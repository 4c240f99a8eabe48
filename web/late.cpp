// The page's later part of the app: what only the data dialog and the progress view ask for
// (the progress view's model, a backup offered, restored, the copies kept aside, the CSV, the
// calendar event). The page loads this part of the wasm after the app's first frame and calls
// these functions only once it is in (web/page/late.js); the app's own frames never reach them.
// The sync's bridge (web/sync_bridge.cpp) is of the later part too.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/platform.hpp"
#include "files/files.hpp"
#include "platform/web/web_bridge.hpp"
#include "program/datetime.hpp"
#include "progress/progress_json.hpp"
#include "progress/progress_source.hpp"
#include "save/ini_document.hpp"
#include "save/json.hpp"
#include "save/kept_copies.hpp"
#include "save/save_check.hpp"
#include "shell/app.hpp"
#include "shell/backup.hpp"
#include "shell/calendar.hpp"
#include "shell/csv_export.hpp"
#include "web/running.hpp"

namespace {

using vantor::web::kDataDir;
using vantor::web::readText;
using vantor::web::saveText;
// Where the page puts a file offered as a backup before asking about it: outside the data
// folder, so it is never written back.
constexpr const char* kOffered = "/tmp/vantor-offered.ini";

vantor::progress::ProgressSource gProgress;  // the progress view, made once per change
std::string gAnswer;  // the text the last call below returned, alive until the next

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

extern "C" {

// [SECTION] The progress view

// The progress view of the save file as it stands, with its calendar's page `page` (0: the 16
// weeks to today's), as progress/progress_json.hpp gives it; the model is made again only when
// the save file changed or the date did.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_progress(int page) {
    vantor::App* app = vantor::web::runningApp();
    if (app == nullptr) return answerJson(nullptr);
    const vantor::progress::ProgressView& view =
        gProgress.view(app->store(), vantor::web::runningPlatform()->clock.now());
    return answerJson(vantor::progress::progressJson(view, page));
}

// How many times the progress view's model was made, for the checks of its once per change.
EMSCRIPTEN_KEEPALIVE double vantor_web_progress_computed() {
    return static_cast<double>(gProgress.computed());
}

// [SECTION] The data dialog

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

}  // extern "C"
