// The browser's side of the sync, for web/page/sync.js: the same protocol as the desktop's
// (sync/protocol.hpp) run here, one request at a time, while the page carries each request with
// fetch() and hands the answer back. Everything runs on the page's one thread between frames.
// The local save file is read and replaced through the app's store, so every screen reads the
// merged history and the next write-back takes it to IndexedDB.
#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <string>

#include "app/engine.hpp"
#include "save/ini_store.hpp"
#include "save/json.hpp"
#include "save/save_file.hpp"
#include "shell/app.hpp"
#include "sync/address.hpp"
#include "sync/history.hpp"
#include "sync/protocol.hpp"
#include "web/running.hpp"

namespace {

struct SyncInFlight {
    vantor::sync::Run run;
    std::string startText;
};

std::unique_ptr<SyncInFlight> gSync;
std::string gReply;  // the last reply, read by the page at once

// Members in byte order of their names, as the page has always been given them; written by the
// app's one writer, which never throws on a byte that is not UTF-8 (a save file may hold one).
const char* reply(const vantor::json::Json& value) {
    gReply = vantor::json::dump(vantor::json::sortedKeys(value));
    return gReply.c_str();
}

const char* requestReply(const vantor::sync::Request& request) {
    return reply({{"method", request.method == vantor::sync::Request::Method::Get ? "GET" : "PUT"},
                  {"url", request.url},
                  {"ifMatch", request.ifMatch},
                  {"ifNoneMatch", request.ifNoneMatch},
                  {"body", request.body},
                  {"delayMs", request.delayMs}});
}

const char* resultName(vantor::sync::Result result) {
    using vantor::sync::Result;
    switch (result) {
        case Result::InStep:
            return "InStep";
        case Result::Synced:
            return "Synced";
        case Result::Unreachable:
            return "Unreachable";
        case Result::ServerFault:
            return "ServerFault";
        case Result::WrongLogin:
            return "WrongLogin";
        case Result::Forbidden:
            return "Forbidden";
        case Result::NoFolder:
            return "NoFolder";
        case Result::NotASaveFile:
            return "NotASaveFile";
        case Result::NoETag:
            return "NoETag";
        case Result::KeptChanging:
            return "KeptChanging";
    }
    return "ServerFault";
}

// The outcome, with its local text installed through the store. A day saved while the sync ran
// is merged in rather than written over.
const char* finish(const vantor::sync::History& history) {
    vantor::sync::Outcome outcome = gSync->run.outcome();
    bool changed = false;
    if (outcome.local) {
        vantor::App* app = vantor::web::runningApp();
        vantor::IniStore& store = app->store();
        store.open(vantor::save::kFileName);
        const std::optional<std::string> now = store.text();
        if (now) {
            const std::string text =
                *now == gSync->startText ? *outcome.local : history.merge(*now, *outcome.local);
            if (text != *now) store.replaceText(text);
        }
        changed = store.close() && now.has_value();
        if (!changed) {
            outcome.result = vantor::sync::Result::ServerFault;
            outcome.line =
                "The folder holds the merged history, but the save file here could not be "
                "replaced yet; the next sync tries again.";
        }
        app->engine().invalidate();
    }
    gSync.reset();
    const bool step = outcome.result == vantor::sync::Result::InStep ||
                      outcome.result == vantor::sync::Result::Synced;
    return reply({{"done", true},
                  {"result", resultName(outcome.result)},
                  {"line", outcome.line},
                  {"changed", changed},
                  {"ok", step},
                  {"passing", vantor::sync::isPassing(outcome.result)}});
}

}  // namespace

extern "C" {

// Starts a sync with the folder at `folder`: the first request, or {"done":true,...} when the
// address cannot be used or the save file cannot be read now.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_sync_begin(const char* folder) {
    vantor::App* app = vantor::web::runningApp();
    const auto address = vantor::sync::checkFolderAddress(folder);
    const auto refused = [](const std::string& line, const char* result) {
        return reply({{"done", true},
                      {"result", result},
                      {"line", line},
                      {"changed", false},
                      {"ok", false},
                      {"passing", false}});
    };
    if (const auto* why = std::get_if<std::string>(&address)) return refused(*why, "NoFolder");
    if (app == nullptr) return refused("The app has not started yet.", "Unreachable");
    vantor::IniStore& store = app->store();
    store.open(vantor::save::kFileName);
    const std::optional<std::string> text = store.text();
    store.close();
    if (!text)
        return refused("The save file could not be read now; nothing was synced.", "Unreachable");
    gSync = std::make_unique<SyncInFlight>(
        SyncInFlight{vantor::sync::Run(std::get<vantor::sync::FolderAddress>(address).fileUrl,
                                       *text, vantor::sync::saveFileHistory()),
                     *text});
    return requestReply(gSync->run.first());
}

// The answer to the last request: `transport` 0 answered, 1 unreachable, 2 timed out, 3 failed;
// the body as `bodyLength` bytes. The next request, or the outcome ({"done":true,...}).
EMSCRIPTEN_KEEPALIVE const char* vantor_web_sync_answer(int transport, int status, const char* etag,
                                                        const char* body, int bodyLength,
                                                        int tooLarge) {
    if (!gSync)
        return reply({{"done", true},
                      {"result", "ServerFault"},
                      {"line", ""},
                      {"changed", false},
                      {"ok", false},
                      {"passing", false}});
    vantor::sync::Response response;
    response.transport = static_cast<vantor::sync::Response::Transport>(
        transport >= 0 && transport <= 3 ? transport : 3);
    response.status = status;
    response.etag = etag;
    response.body.assign(body, static_cast<std::size_t>(bodyLength > 0 ? bodyLength : 0));
    response.tooLarge = tooLarge != 0;
    if (transport != 0) response.detail = "the browser could not reach it";
    const vantor::sync::History history = vantor::sync::saveFileHistory();
    if (std::optional<vantor::sync::Request> next = gSync->run.next(response))
        return requestReply(*next);
    return finish(history);
}

// The save file's day count, by which the page sees that a training day was saved.
EMSCRIPTEN_KEEPALIVE double vantor_web_sync_day() {
    vantor::App* app = vantor::web::runningApp();
    if (app == nullptr) return -1;
    vantor::IniStore& store = app->store();
    store.open(vantor::save::kFileName);
    const double day = store.readReal(vantor::save::kSave1, vantor::save::kDay, 0);
    store.close();
    return day;
}

}  // extern "C"
