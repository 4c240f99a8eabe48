#include "sync/protocol.hpp"

#include <utility>
#include <variant>

#include "save/merge.hpp"
#include "sync/address.hpp"
#include "sync/generation.hpp"

namespace vantor::sync {

namespace {

// An entity tag such as W/"abc" is weak. The length is tested first so that an empty tag is never
// indexed.
bool isWeak(std::string_view etag) {
    return etag.size() >= 2 && (etag[0] == 'W' || etag[0] == 'w') && etag[1] == '/';
}

std::string statusLine(int status) {
    return "The server answered " + std::to_string(status) + "; nothing changed.";
}

constexpr std::string_view kRedirectLine =
    "the folder's address leads to another one, which is not followed so that the app password "
    "goes only to the address you gave; nothing changed. Give the folder's address as it is now, "
    "then choose Sync now.";

std::string hostOf(const std::string& url) {
    const auto address = checkFolderAddress(url);
    const auto* checked = std::get_if<FolderAddress>(&address);
    return checked != nullptr ? checked->host : std::string("the folder's server");
}

}  // namespace

bool isInStep(Result result) {
    return result == Result::InStep || result == Result::Synced;
}

// Groups the results that may clear up by themselves. A result not listed counts as lasting, so a
// new one has to be added here if a later try can cure it.
bool isPassing(Result result) {
    switch (result) {
        case Result::Unreachable:
        case Result::ServerFault:
        case Result::KeptChanging:
            return true;
        default:
            return false;
    }
}

bool waitsForPerson(Result result) {
    // A server that cannot be written safely is read at every sync all the same: its days come.
    return !isInStep(result) && !isPassing(result) && result != Result::NoSafeWrite;
}

Run::Run(std::string fileUrl, std::string localText, History history, save::Generation generation)
    : fileUrl_(std::move(fileUrl)),
      localText_(std::move(localText)),
      history_(std::move(history)),
      generation_(std::move(generation)),
      serverName_(hostOf(fileUrl_)) {}

bool Run::same(std::string_view a, std::string_view b) const {
    return a == b || (history_.same && history_.same(a, b));
}

Request Run::request(Step step, Request::Method method, int delayMs) {
    pending_ = step;
    Request r;
    r.method = method;
    r.url = fileUrl_;
    r.delayMs = delayMs;
    return r;
}

Request Run::get(Step step, int delayMs) {
    ++outcome_.reads;
    return request(step, Request::Method::Get, delayMs);
}

Request Run::first() {
    return get(Step::Get, 0);
}

std::optional<Request> Run::fail(Result result, std::string line) {
    return end(result, std::move(line), false);
}

std::optional<Request> Run::finish(Result result, std::string line) {
    return end(result, std::move(line), true);
}

std::optional<Request> Run::end(Result result, std::string line, bool keepLocal) {
    // Nothing of a failed sync reaches the local file.
    if (!keepLocal) outcome_.local.reset();
    if (!lockToken_.empty()) {
        ending_ = result;
        endingLine_ = std::move(line);
        Request unlock = request(Step::Unlock, Request::Method::Unlock);
        unlock.lockToken = std::move(lockToken_);
        lockToken_.clear();
        return unlock;
    }
    outcome_.result = result;
    outcome_.line = std::move(line);
    done_ = true;
    return std::nullopt;
}

std::optional<Request> Run::afterUnlock() {
    // Whatever the UNLOCK's answer, the lock ends by its timeout at the latest.
    outcome_.result = ending_;
    outcome_.line = std::move(endingLine_);
    done_ = true;
    return std::nullopt;
}

std::optional<Request> Run::next(const Response& response) {
    if (done_) return std::nullopt;
    if (pending_ == Step::Unlock) return afterUnlock();
    const bool reading = pending_ == Step::Get || pending_ == Step::ReadBack;
    if (response.tooLarge && reading)
        return fail(Result::NotASaveFile,
                    "The folder's savedata.ini is larger than any save file of this app (over " +
                        std::to_string(kMaxBodyBytes >> 20) +
                        " MB), so it was not read: it is left as it is, and nothing changed.");
    // Once the folder took this device's write (its read-back failing), only this side is
    // known to be as it was.
    const std::string unchanged =
        pending_ == Step::ReadBack ? "nothing changed here." : "nothing changed.";
    switch (response.transport) {
        case Response::Transport::Answered:
            break;
        case Response::Transport::TimedOut:
            return fail(Result::Unreachable, "The folder did not answer in time; " + unchanged +
                                                 " The next sync tries again.");
        case Response::Transport::Untrusted:
            return fail(Result::Untrusted,
                        "The certificate of " + serverName_ + " is not one this machine trusts" +
                            (response.detail.empty() ? "" : " (" + response.detail + ")") +
                            "; nothing was sent and nothing changed. Syncing waits until the "
                            "server's certificate is set right and you choose Sync now.");
        case Response::Transport::Redirected:
            return fail(Result::Redirected,
                        "The server answered with a redirect: " + std::string(kRedirectLine));
        case Response::Transport::Blocked:
            return fail(Result::NoCors,
                        "The folder's server does not let this page read its answers: CORS is not "
                        "set up there for this app's address, and nothing changed. The README's "
                        "part \"Letting the browser app reach the folder (CORS)\" gives the "
                        "lines to add; syncing waits until then and you choose Sync now.");
        case Response::Transport::Unreachable:
        case Response::Transport::Failed: {
            std::string why = response.detail.empty() ? "" : " (" + response.detail + ")";
            return fail(Result::Unreachable, (response.transport == Response::Transport::Failed
                                                  ? "The connection to the folder broke"
                                                  : "The folder could not be reached") +
                                                 why + "; " + unchanged +
                                                 " The next sync tries again.");
        }
    }
    if (!response.server.empty() && response.server.find_first_of("\r\n") == std::string::npos &&
        response.server.size() < 80)
        serverName_ = response.server + " at " + hostOf(fileUrl_);
    if (auto ended = status(response)) return ended;
    if (done_) return std::nullopt;
    switch (pending_) {
        case Step::Get:
            return afterGet(response);
        case Step::Lock:
            return afterLock(response);
        case Step::Put:
            return afterPut(response);
        case Step::ReadBack:
            return afterReadBack(response);
        case Step::Unlock:
            break;
    }
    return afterUnlock();
}

// The answers that end a sync whatever was asked. Nothing when the step's own handling goes on.
std::optional<Request> Run::status(const Response& response) {
    const int code = response.status;
    if (code == 401)
        return fail(Result::WrongLogin,
                    "The server refused the user name or app password; nothing changed.");
    if (code == 403)
        return fail(Result::Forbidden,
                    "The server does not let this user use the folder; nothing changed.");
    if (code == 507)
        return fail(Result::NoSpace,
                    "The server has no space left for savedata.ini (answer 507); nothing changed. "
                    "Syncing waits until there is room in the folder and you choose Sync now.");
    if (code >= 300 && code < 400)
        return fail(Result::Redirected, "The server answered " + std::to_string(code) + ": " +
                                            std::string(kRedirectLine));
    // A server without locks may say so with any error, 5xx among them.
    if (code >= 500 && pending_ != Step::Lock)
        return fail(Result::ServerFault, statusLine(code) + " The next sync tries again.");
    return std::nullopt;
}

std::optional<Request> Run::again(int delayMs) {
    if (tries_ >= kMaxWrites)
        return fail(Result::KeptChanging,
                    "Another device kept writing the folder's file; nothing changed here. The next "
                    "sync tries again.");
    outcome_.local.reset();
    return get(Step::Get, delayMs);
}

Judged Run::judge(std::string_view server) const {
    if (history_.judge) return history_.judge(localText_, server, generation_);
    Judged judged;
    if (!server.empty()) judged.refusal = history_.check(server);
    if (judged.refusal) return judged;
    if (!server.empty() && history_.generation) judged.theirs = history_.generation(server);
    judged.follows = follows(generation_, judged.theirs);
    if (judged.follows != Follows::Both) return judged;
    judged.merged = history_.merge(localText_, server);
    judged.isLocal = same(judged.merged, localText_);
    judged.isServer = same(judged.merged, server);
    return judged;
}

std::optional<Request> Run::afterGet(const Response& response) {
    std::string_view server;
    if (response.status == 200) {
        server = response.body;
    } else if (response.status != 404) {
        // No file yet is an empty history, and the first write must find none.
        return fail(Result::ServerFault, statusLine(response.status));
    }
    if (server.empty() && localText_.empty())
        return finish(Result::InStep, "In step: there is no history on either side yet.");
    // An empty file is an empty history; anything else must be a save file of ours. A file
    // another device is writing may be handed out half-written: it is read again first.
    Judged judged = judge(server);
    if (judged.refusal) {
        if (rereads_ < kMaxRereads) {
            ++rereads_;
            return get(Step::Get, kRereadWaitMs << (rereads_ - 1));
        }
        return fail(Result::NotASaveFile,
                    "The folder's savedata.ini is no save file of this app (" + *judged.refusal +
                        "), read " + std::to_string(rereads_ + 1) +
                        " times over a few seconds: it is left as it is, and nothing changed "
                        "here. Syncing waits until it is a save file again and you choose Sync "
                        "now.");
    }
    rereads_ = 0;
    outcome_.adopted.reset();
    outcome_.local.reset();
    std::string merged;
    bool isLocal = false, isServer = false;
    switch (judged.follows) {
        case Follows::Server:
            // Started over on another device: its history comes here whole, and this one is
            // kept aside.
            // The line speaks of a copy only where this device had a training day to keep
            // (a device just reset has none).
            outcome_.local = std::string(server);
            outcome_.adopted = std::move(judged.theirs);
            return finish(Result::Synced,
                          save::readLog(IniDocument::parse(localText_)).empty()
                              ? "Synced: the folder's history was started over on another "
                                "device (a reset or a restore) and is here now."
                              : "Synced: the folder's history was started over on another "
                                "device (a reset or a restore) and is here now; the history "
                                "this device had is kept aside as a copy you can restore.");
        case Follows::Local:
            // Started over here: this history replaces the folder's whole.
            isLocal = true;
            isServer = same(localText_, server);
            break;
        case Follows::Both:
            isLocal = judged.isLocal;
            isServer = judged.isServer;
            if (!isLocal && !isServer) merged = std::move(judged.merged);
            break;
    }
    // The merge, as its text (the local one, the server's, or a new one).
    if (!isLocal) outcome_.local = isServer ? std::string(server) : std::move(merged);
    if (isServer) {
        return finish(outcome_.local ? Result::Synced : Result::InStep,
                      outcome_.local ? "Synced: the folder's training days are here now."
                                     : "In step with the folder.");
    }
    const std::string& text = isLocal ? localText_ : *outcome_.local;

    Request put = request(Step::Put, Request::Method::Put);
    if (response.status == 404) {
        put.ifNoneMatch = true;
    } else if (!response.etag.empty()) {
        put.ifMatch = response.etag;
    } else if (!lockToken_.empty()) {
        // Read under this device's lock: no other device can write until it ends.
    } else if (!lockRefused_) {
        // An exclusive write lock; the transport asks for it for a minute at most, so that a
        // device that dies holding it holds up the others no longer than that.
        ++tries_;
        Request lock = request(Step::Lock, Request::Method::Lock);
        lock.body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope>"
            "<D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype></D:lockinfo>\n";
        return lock;
    } else if (!response.lastModified.empty()) {
        put.ifUnmodifiedSince = response.lastModified;
    } else {
        return finish(Result::NoSafeWrite,
                      "The server " + serverName_ +
                          " cannot be written safely: it gives savedata.ini no ETag and no "
                          "Last-Modified and offers no LOCK, so a write could undo another "
                          "device's. The folder's training days are here; this device's are not "
                          "written there.");
    }
    put.lockToken = lockToken_;
    put.body = text;
    mergedIsLocal_ = isLocal;
    weakTag_ = isWeak(put.ifMatch);
    ++outcome_.writes;
    ++tries_;
    return put;
}

std::optional<Request> Run::afterLock(const Response& response) {
    if (response.status == 423) return again(kLockedWaitMs);  // another device holds it
    if (response.status / 100 == 2 && !response.lockToken.empty()) {
        lockToken_ = response.lockToken;
        // Read again under the lock: what is there now is what the write replaces.
        return get(Step::Get, 0);
    }
    // No locks here: read again and write with the next best condition, or not at all.
    lockRefused_ = true;
    return get(Step::Get, 0);
}

std::optional<Request> Run::afterPut(const Response& response) {
    switch (response.status) {
        case 200:
        case 201:
        case 204:
            // Synced once the folder is seen to hold it.
            return get(Step::ReadBack, 0);
        case 412:
            // Another device wrote first (or the ETag was weak): read its file and merge again.
            return again(weakTag_ ? kWeakETagWaitMs : 0);
        case 423:
            return again(kLockedWaitMs);
        case 404:
        case 409:
            return fail(Result::NoFolder, "The folder is not on the server (answer " +
                                              std::to_string(response.status) +
                                              "); nothing changed.");
        default:
            return fail(Result::ServerFault, statusLine(response.status));
    }
}

std::optional<Request> Run::afterReadBack(const Response& response) {
    const bool gone = response.status == 404 || (response.status == 200 && response.body.empty());
    if (gone)
        return fail(Result::NotKept, "The server " + serverName_ +
                                         " took savedata.ini but gives nothing back when it is "
                                         "read; nothing changed here. Syncing waits until the "
                                         "folder keeps what is written and you choose Sync now.");
    const std::string& written = mergedIsLocal_ ? localText_ : *outcome_.local;
    if (response.status == 200 && same(response.body, written)) {
        outcome_.wroteServer = true;
        return finish(Result::Synced, outcome_.local ? "Synced both ways."
                                                     : "Synced: the folder has this device's "
                                                       "training days now.");
    }
    if (response.status != 200) return fail(Result::ServerFault, statusLine(response.status));
    // Another device's write came in between, or the server let it through on the same
    // condition: what is there now is merged and written again.
    if (tries_ >= kMaxWrites)
        return fail(Result::KeptChanging,
                    "Another device kept writing the folder's file; nothing changed here. The next "
                    "sync tries again.");
    outcome_.local.reset();
    return afterGet(response);
}

// Calls send once for each request and blocks until the run is over. With one refused write below
// the cap, the order is GET, PUT, GET, PUT, which leaves two reads and two writes in the outcome.
Outcome runSync(Run& run, const std::function<Response(const Request&)>& send) {
    std::optional<Request> request = run.first();
    // Bounded: every step either ends the run or counts a try, and tries are capped; a file
    // that fails the check is read again a bounded number of times.
    while (request) request = run.next(send(*request));
    return run.outcome();
}

}  // namespace vantor::sync
