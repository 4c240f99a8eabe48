/*
 * Decides, answer by answer, how to bring the local save and the server's file together, without
 * doing any network work itself. A run starts with first(), and each answer goes to next(), which
 * returns the following request or nothing once the run is over. A read leads to a merge and, if
 * the server lacks something, to a conditional write; a refused write leads back to a read. The
 * pending method tells next() which step an answer belongs to, and the outcome gathers the result
 * along the way. runSync is the loop that joins this to a sender.
 */
#include "sync/protocol.hpp"

#include <utility>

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

}  // namespace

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

// The history must come with check and merge set, because afterGet calls them without testing;
// only same may be left empty.
Run::Run(std::string fileUrl, std::string localText, History history)
    : fileUrl_(std::move(fileUrl)),
      localText_(std::move(localText)),
      history_(std::move(history)) {}

bool Run::same(std::string_view a, std::string_view b) const {
    return history_.same ? history_.same(a, b) : a == b;
}

// Each read is counted here, the first and those after a refused write alike. Setting the pending
// method is what sends the answer to afterGet.
Request Run::get(int delayMs) {
    pending_ = Request::Method::Get;
    ++outcome_.reads;
    Request request;
    request.method = Request::Method::Get;
    request.url = fileUrl_;
    request.delayMs = delayMs;
    return request;
}

Request Run::first() {
    return get(0);
}

std::optional<Request> Run::fail(Result result, std::string line) {
    // Nothing of this sync reaches the local file.
    outcome_.local.reset();
    return finish(result, std::move(line));
}

// Leaves any merged local text in the outcome, unlike fail. It returns nothing so that callers can
// hand its result straight on as the end of the run.
std::optional<Request> Run::finish(Result result, std::string line) {
    outcome_.result = result;
    outcome_.line = std::move(line);
    done_ = true;
    return std::nullopt;
}

std::optional<Request> Run::next(const Response& response) {
    if (done_) return std::nullopt;
    // Tested before the transport, so an oversized file is reported as such even if the transfer
    // itself counts as failed.
    if (response.tooLarge && pending_ == Request::Method::Get)
        return fail(Result::NotASaveFile,
                    "The folder's savedata.ini is too large to be a save file of this app: it is "
                    "left as it is, and nothing changed.");
    switch (response.transport) {
        case Response::Transport::Answered:
            break;
        case Response::Transport::TimedOut:
            return fail(Result::Unreachable,
                        "The folder did not answer in time; nothing changed. The next sync tries "
                        "again.");
        case Response::Transport::Unreachable:
        case Response::Transport::Failed: {
            std::string why = response.detail.empty() ? "" : " (" + response.detail + ")";
            return fail(Result::Unreachable, "The folder could not be reached" + why +
                                                 "; nothing changed. The next sync tries again.");
        }
    }
    // These answers mean the same for a read and a write, so they end the run here and neither
    // afterGet nor afterPut has to handle them.
    switch (response.status) {
        case 401:
            return fail(Result::WrongLogin,
                        "The server refused the user name or app password; nothing changed.");
        case 403:
            return fail(Result::Forbidden,
                        "The server does not let this user use the folder; nothing changed.");
        default:
            break;
    }
    if (response.status >= 500) {
        return fail(Result::ServerFault,
                    statusLine(response.status) + " The next sync tries again.");
    }
    return pending_ == Request::Method::Get ? afterGet(response) : afterPut(response);
}

std::optional<Request> Run::afterGet(const Response& response) {
    // A view into the response's body, valid only during this call; whatever must last longer is
    // copied into the merged text.
    std::string_view server;
    std::string etag;
    if (response.status == 200) {
        server = response.body;
        etag = response.etag;
        // An empty file is an empty history; anything else must be a save file of ours.
        if (!server.empty()) {
            if (auto why = history_.check(server)) {
                return fail(Result::NotASaveFile,
                            "The folder's savedata.ini is no save file of this app (" + *why +
                                "): it is left as it is, and syncing stops until it is moved "
                                "away.");
            }
        }
    } else if (response.status == 404) {
        // No file yet: an empty history, and the first write must find none.
    } else {
        return fail(Result::ServerFault, statusLine(response.status));
    }

    // Ends before the merge so that two empty sides do not create a file on the server.
    if (server.empty() && localText_.empty())
        return finish(Result::InStep, "In step: there is no history on either side yet.");
    std::string merged = history_.merge(localText_, server);
    // Set before the outcome of the write is known. It stands only if the run finishes well: fail
    // and a refused write both clear it.
    if (!same(merged, localText_)) outcome_.local = merged;
    // The server already holds everything, so nothing is written. With days 1 to 3 there and 1 and
    // 2 here, the merge equals the server's file but not the local one, which gives Synced with
    // new local text.
    if (same(merged, server)) {
        return finish(outcome_.local ? Result::Synced : Result::InStep,
                      outcome_.local ? "Synced: the folder's training days are here now."
                                     : "In step with the folder.");
    }
    // Without a tag the write could not be tied to the version just read. A 404 needs none, as its
    // write is tied to the file's absence.
    if (response.status == 200 && etag.empty()) {
        return fail(Result::NoETag,
                    "The server gives no ETag for savedata.ini, so nothing can be written "
                    "without risking another device's days; nothing changed.");
    }
    merged_ = std::move(merged);
    weakTag_ = isWeak(etag);
    pending_ = Request::Method::Put;
    ++outcome_.writes;
    Request put;
    put.method = Request::Method::Put;
    put.url = fileUrl_;
    put.body = merged_;
    // Either condition makes the server refuse with 412 if the file appeared or changed since the
    // read, so another device's write is not overwritten.
    if (response.status == 404)
        put.ifNoneMatch = true;
    else
        put.ifMatch = etag;
    return put;
}

std::optional<Request> Run::afterPut(const Response& response) {
    switch (response.status) {
        case 200:
        case 201:
        case 204:
            outcome_.wroteServer = true;
            return finish(Result::Synced, outcome_.local ? "Synced both ways."
                                                         : "Synced: the folder has this "
                                                           "device's training days now.");
        case 412:
            // Writes are counted when they are sent, so this refusal belongs to the last one
            // allowed.
            if (outcome_.writes >= kMaxWrites) {
                return fail(Result::KeptChanging,
                            "Another device kept writing the folder's file; nothing changed here. "
                            "The next sync tries again.");
            }
            // Another device wrote first (or the ETag was weak): read its file and merge again.
            outcome_.local.reset();
            // If-Match compares strongly, so a weak tag fails even if the file did not change.
            // Waiting before the next read avoids an immediate repeat with the same tag.
            return get(weakTag_ ? kWeakETagWaitMs : 0);
        // For a read, 404 means only that the file is absent; for a write, it means there is no
        // folder to put it in.
        case 404:
        case 409:
            return fail(Result::NoFolder, "The folder is not on the server (answer " +
                                              std::to_string(response.status) +
                                              "); nothing changed.");
        default:
            return fail(Result::ServerFault, statusLine(response.status));
    }
}

// Calls send once for each request and blocks until the run is over. With one refused write below
// the cap, the order is GET, PUT, GET, PUT, which leaves two reads and two writes in the outcome.
Outcome runSync(Run& run, const std::function<Response(const Request&)>& send) {
    std::optional<Request> request = run.first();
    // Bounded: every step either ends the run or counts a write, and writes are capped.
    while (request) request = run.next(send(*request));
    return run.outcome();
}

}  // namespace vantor::sync
