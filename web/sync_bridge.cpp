// The browser's side of the sync, for web/page/sync.js: the same protocol as the desktop's
// (sync/protocol.hpp) run here, one request at a time, while the page carries each request with
// fetch() and hands the answer back. Everything runs on the page's one thread between frames.
// Of the wasm's later part (web/late.cpp): the page starts a sync once that part is in.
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
#include "sync/generation.hpp"
#include "sync/history.hpp"
#include "sync/install.hpp"
#include "sync/protocol.hpp"
#include "web/running.hpp"

namespace {

struct SyncInFlight {
    vantor::sync::Run run;
    std::string startText;
};

std::unique_ptr<SyncInFlight> gSync;
std::string gReply;  // the last reply, read by the page at once
std::string gBody;   // the body of the last request

// Members in byte order of their names, as the page has always been given them; written by the
// app's one writer, which never throws on a byte that is not UTF-8 (a save file may hold one).
const char* reply(const vantor::json::Json& value) {
    gReply = vantor::json::dump(vantor::json::sortedKeys(value));
    return gReply.c_str();
}

const char* methodName(vantor::sync::Request::Method method) {
    using Method = vantor::sync::Request::Method;
    switch (method) {
        case Method::Get:
            return "GET";
        case Method::Put:
            return "PUT";
        case Method::Lock:
            return "LOCK";
        case Method::Unlock:
            return "UNLOCK";
    }
    return "GET";
}

// The request for the page; its body stays here as bytes (vantor_web_sync_body), since a save
// file may hold bytes that are not UTF-8 and must reach the server as they are.
const char* requestReply(const vantor::sync::Request& request) {
    gBody = request.body;
    return reply({{"method", methodName(request.method)},
                  {"url", request.url},
                  {"ifMatch", request.ifMatch},
                  {"ifNoneMatch", request.ifNoneMatch},
                  {"ifUnmodifiedSince", request.ifUnmodifiedSince},
                  {"lockToken", request.lockToken},
                  {"bodyLength", gBody.size()},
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
        case Result::KeptChanging:
            return "KeptChanging";
        case Result::NoSafeWrite:
            return "NoSafeWrite";
        case Result::Redirected:
            return "Redirected";
        case Result::Untrusted:
            return "Untrusted";
        case Result::NoSpace:
            return "NoSpace";
        case Result::NotKept:
            return "NotKept";
        case Result::NoCors:
            return "NoCors";
    }
    return "ServerFault";
}

// How a sync ended, for the page: `ok` in step, `passing` tried again later by itself, `waits`
// no sync starts by itself until the person acts.
const char* outcomeReply(vantor::sync::Result result, const std::string& line, bool changed) {
    return reply({{"done", true},
                  {"result", resultName(result)},
                  {"line", line},
                  {"changed", changed},
                  {"ok", vantor::sync::isInStep(result)},
                  {"passing", vantor::sync::isPassing(result)},
                  {"waits", vantor::sync::waitsForPerson(result)}});
}

// The outcome, with its local text installed through the store (sync/install.hpp).
const char* finish(const vantor::sync::History& history) {
    vantor::sync::Outcome outcome = gSync->run.outcome();
    vantor::App* app = vantor::web::runningApp();
    const bool changed = outcome.local.has_value();
    if (!vantor::sync::install(app->store(), gSync->startText, outcome, history)) {
        outcome.result = vantor::sync::Result::ServerFault;
        outcome.line = vantor::sync::kNotInstalledLine;
    }
    if (changed) app->engine().invalidate();
    gSync.reset();
    return outcomeReply(outcome.result, outcome.line, changed);
}

}  // namespace

extern "C" {

// Starts a sync with the folder at `folder`: the first request, or {"done":true,...} when the
// address cannot be used or the save file cannot be read now.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_sync_begin(const char* folder) {
    vantor::App* app = vantor::web::runningApp();
    const auto address = vantor::sync::checkFolderAddress(folder);
    using vantor::sync::Result;
    const auto refused = [](const std::string& line, Result result) {
        return outcomeReply(result, line, false);
    };
    if (const auto* why = std::get_if<std::string>(&address))
        return refused(*why, Result::NoFolder);
    if (app == nullptr) return refused("The app has not started yet.", Result::Unreachable);
    vantor::IniStore& store = app->store();
    store.open(vantor::save::kFileName);
    const std::optional<std::string> text = store.text();
    store.close();
    if (!text)
        return refused("The save file could not be read now; nothing was synced.",
                       Result::Unreachable);
    vantor::sync::LocalSide local = vantor::sync::localSide(store.folder(), *text);
    gSync = std::make_unique<SyncInFlight>(
        SyncInFlight{vantor::sync::Run(std::get<vantor::sync::FolderAddress>(address).fileUrl,
                                       std::move(local.text), vantor::sync::saveFileHistory(),
                                       std::move(local.generation)),
                     *text});
    return requestReply(gSync->run.first());
}

// The answer to the last request: `transport` 0 answered, 1 unreachable, 2 timed out, 3 failed,
// 5 a redirect not followed, 6 an answer the page may not read (no CORS);
// the body as `bodyLength` bytes; `headers` its ETag, Last-Modified, Lock-Token and Server
// headers as one JSON object. The next request, or the outcome ({"done":true,...}).
EMSCRIPTEN_KEEPALIVE const char* vantor_web_sync_answer(int transport, int status,
                                                        const char* headers, const char* body,
                                                        int bodyLength, int tooLarge) {
    if (!gSync) return outcomeReply(vantor::sync::Result::ServerFault, "", false);
    vantor::sync::Response response;
    response.transport = static_cast<vantor::sync::Response::Transport>(
        transport >= 0 && transport <= 6 ? transport : 3);
    response.status = status;
    const vantor::json::Json given = vantor::json::parse(headers);
    const auto header = [&given](const char* name) {
        if (!given.is_object() || !given.contains(name) || !given[name].is_string())
            return std::string();
        return given[name].get<std::string>();
    };
    response.etag = header("etag");
    response.lastModified = header("lastModified");
    response.lockToken = header("lockToken");
    response.server = header("server");
    if (response.lockToken.size() >= 2 && response.lockToken.front() == '<' &&
        response.lockToken.back() == '>')
        response.lockToken = response.lockToken.substr(1, response.lockToken.size() - 2);
    response.body.assign(body, static_cast<std::size_t>(bodyLength > 0 ? bodyLength : 0));
    response.tooLarge = tooLarge != 0;
    if (transport != 0) response.detail = "the browser could not reach it";
    const vantor::sync::History history = vantor::sync::saveFileHistory();
    if (std::optional<vantor::sync::Request> next = gSync->run.next(response))
        return requestReply(*next);
    return finish(history);
}

// The body of the last request given, as bytes (its length was in the request).
EMSCRIPTEN_KEEPALIVE const char* vantor_web_sync_body() {
    return gBody.data();
}

}  // extern "C"
