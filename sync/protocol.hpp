// One sync of the local save file with savedata.ini in a WebDAV folder, as a state machine that
// makes no request itself: the transport (libcurl on a worker thread in the window, fetch in
// the browser) carries each request and hands the answer back, so every step is the same in
// both builds and testable without a network.
//
// A sync: GET the server's file; merge the server's history into the local one (a missing file
// is an empty history); when the merged file differs from the server's, PUT it with the safest
// condition the server offers, then read it back. The conditions, best first:
// - If-Match: <etag> (If-None-Match: * where there was no file), where the server gives ETags;
// - a WebDAV LOCK where there is no ETag: LOCK, GET again under the lock, merge, PUT with the
//   lock's token (If: (<token>)), UNLOCK;
// - If-Unmodified-Since: <Last-Modified> where there is neither;
// - none: the folder's days are taken here (a read and a merge are safe), and nothing is
//   written there: the sync says by name that this server cannot be written safely.
// A 412 (or 423, a lock held by another device) means another device wrote first: get, merge
// and put again, at most kMaxWrites times, then give up until the next sync. A weak ETag
// (W/"...", which Apache gives for a file changed within the last second) never matches
// If-Match there: its 412 is followed by a GET that waits a moment first.
//
// "Synced" only once the folder is seen to hold what was written: the GET after a PUT must give
// it back. Some servers ignore conditions (nginx's If-Match) or let two writes through on one
// ETag; what another device wrote in between then comes back instead, and is merged and written
// again like a 412. A server file that is no save file is read again a few times first, since a
// server may hand out a file that another device is writing half-written.
//
// Faults lose nothing: a refused connection, a timeout, a 5xx, a wrong password or an answer
// that is no save file end the sync with both sides as they were. The local file is only
// replaced, with the merged text, once the server holds it too (or already held all of it),
// or where the server cannot be written safely, with the folder's days alone merged in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "save/history_state.hpp"

namespace vantor::sync {

enum class Follows;

// What a sync makes of the folder's file beside the local one, in one reading of each: whether
// it is a save file, its generation, which history the two follow, and when that is one
// history, their merge. `merged` is left empty where the merge is the local text or the
// folder's itself, as `isLocal` and `isServer` say.
struct Judged {
    std::optional<std::string> refusal;  // why the folder's file is no save file
    save::Generation theirs;
    Follows follows{};
    std::string merged;
    bool isLocal = false;
    bool isServer = false;
};

// The history operations the sync needs. `check` gives nothing for a text that is a save file
// the app can read, else the sentence saying why not; `merge` gives the merged save file of two
// that passed the check (an empty text is an empty history).
struct History {
    std::function<std::optional<std::string>(std::string_view text)> check;
    std::function<std::string(std::string_view local, std::string_view server)> merge;
    // Whether two save files hold the same history; null: the same bytes.
    std::function<bool(std::string_view a, std::string_view b)> same;
    // The generation a save file that passed the check holds; null: the first history.
    std::function<save::Generation(std::string_view text)> generation;
    // All of the above at once, for a long history (null: the sync asks each in turn).
    std::function<Judged(std::string_view local, std::string_view server,
                         const save::Generation& generation)>
        judge;
};

struct Request {
    enum class Method { Get, Put, Lock, Unlock };
    Method method = Method::Get;
    std::string url;
    std::string ifMatch;            // the ETag the PUT must find, as the server gave it
    bool ifNoneMatch = false;       // the PUT must find no file (If-None-Match: *)
    std::string ifUnmodifiedSince;  // the Last-Modified the PUT must find, as the server gave it
    std::string lockToken;  // the lock the PUT is made under (If: (<token>)) or the UNLOCK ends
    std::string body;       // of a PUT, or a LOCK's lock request (XML)
    int delayMs = 0;        // wait this long before sending
};

struct Response {
    enum class Transport {
        Answered,     // `status` holds the server's answer
        Unreachable,  // no connection: refused, no route, the name not found
        TimedOut,
        Failed,     // the connection broke, the answer was too large or malformed
        Untrusted,  // TLS: the server's certificate is not one this machine trusts
        // The browser's own: a redirect it did not follow (its code unseen), and an answer
        // it may not read, since the server sends no CORS headers for the page's origin.
        Redirected,
        Blocked,
    };
    Transport transport = Transport::Answered;
    int status = 0;
    std::string etag;          // the ETag header of the answer, as sent
    std::string lastModified;  // its Last-Modified header, as sent
    std::string lockToken;     // a LOCK's Lock-Token, without its angle brackets
    std::string server;        // its Server header: the server's own name for itself
    std::string body;          // of a GET's answer
    std::string detail;        // the transport's own words for a failure, for the outcome line
    bool tooLarge = false;     // the answer's body passed Run::kMaxBodyBytes and was cut off
};

enum class Result {
    InStep,        // both sides already held the same history
    Synced,        // one side or both now hold the merged history, the folder's seen to
    Unreachable,   // the server could not be reached (refused, timed out, broken off)
    ServerFault,   // the server answered with an error (5xx, or an answer not understood)
    WrongLogin,    // 401: the user name or app password was refused
    Forbidden,     // 403
    NoFolder,      // 404 or 409 on the PUT: the folder is not there
    NotASaveFile,  // the server's savedata.ini is no save file, read again: it is left alone
    KeptChanging,  // every try met another device's write kMaxWrites times
    NoSafeWrite,   // no ETag, no Last-Modified, no LOCK: the folder's days came, none went
    Redirected,    // a 3xx: not followed, so that the password goes only where it was meant
    Untrusted,     // the server's certificate is not trusted here
    NoSpace,       // 507: the server has no room for the file
    NotKept,       // the server took the write and gives nothing back
    NoCors,        // the browser may not read the server's answers (no CORS headers)
};

struct Outcome {
    Result result = Result::InStep;
    // The text the local save file is to hold now, when it changes.
    std::optional<std::string> local;
    bool wroteServer = false;
    int writes = 0;  // PUTs sent
    int reads = 0;   // GETs sent
    // One sentence for the person (never holds a credential).
    std::string line;
    // The folder's generation had replaced this device's: the local file is to be kept aside
    // and replaced by `local` whole, and this is the device's generation from now on.
    std::optional<save::Generation> adopted;
};

// Whether both sides hold the same history after a sync that ended so.
bool isInStep(Result result);
// Whether a sync that ended so should be tried again when the network is back (or after a
// while): true for what may pass by itself.
bool isPassing(Result result);
// Whether no sync should start by itself after one that ended so, until the person acts (a new
// password, "Sync now"): what will not pass by itself and would be said again at every try.
bool waitsForPerson(Result result);

class Run {
  public:
    static constexpr int kMaxWrites = 4;
    // How often a server file that is no save file is read again before the sync stops, and
    // how long the first of those reads waits (each later one twice as long).
    static constexpr int kMaxRereads = 3;
    static constexpr int kRereadWaitMs = 300;
    // How long the GET after a weak ETag's 412 waits: past the second within which Apache
    // keeps a changed file's ETag weak.
    static constexpr int kWeakETagWaitMs = 1100;
    // How long a lock held by another device is waited for before the next try.
    static constexpr int kLockedWaitMs = 500;
    // A larger answer is no save file of this app's.
    static constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;

    // `localText` is the local save file as it is now (empty when there is none), with its
    // generation in it (sync/generation.hpp); it must have passed history.check.
    // `generation` is this device's.
    Run(std::string fileUrl, std::string localText, History history,
        save::Generation generation = {});

    // The first request: the GET.
    Request first();
    // Hands over the answer to the last request. Gives the next request, or nothing once the
    // sync is over (outcome() holds how it ended).
    std::optional<Request> next(const Response& response);
    const Outcome& outcome() const { return outcome_; }
    bool done() const { return done_; }

  private:
    enum class Step { Get, Lock, Put, ReadBack, Unlock };
    Request request(Step step, Request::Method method, int delayMs = 0);
    Request get(Step step, int delayMs);
    std::optional<Request> afterGet(const Response& response);
    std::optional<Request> afterLock(const Response& response);
    std::optional<Request> afterPut(const Response& response);
    std::optional<Request> afterReadBack(const Response& response);
    std::optional<Request> afterUnlock();
    // Another device wrote in between: get, merge and put again, while tries are left.
    std::optional<Request> again(int delayMs);
    std::optional<Request> fail(Result result, std::string line);
    std::optional<Request> finish(Result result, std::string line);
    // Ends the sync so, after the lock it holds (if any) is given back.
    std::optional<Request> end(Result result, std::string line, bool keepLocal);
    std::optional<Request> status(const Response& response);
    bool same(std::string_view a, std::string_view b) const;
    Judged judge(std::string_view server) const;

    std::string fileUrl_;
    std::string localText_;
    History history_;
    save::Generation generation_;
    Step pending_ = Step::Get;
    bool mergedIsLocal_ = false;  // the last PUT's text is the local one, else outcome_.local
    bool weakTag_ = false;        // the last PUT's If-Match was a weak ETag
    int rereads_ = 0;             // GETs made again after a file that failed the check
    int tries_ = 0;               // PUTs and LOCKs sent, capped at kMaxWrites
    std::string lockToken_;       // the lock held now
    bool lockRefused_ = false;    // the server offers no LOCK
    std::string serverName_;      // the host, or the server's own name, for the person
    // How the sync ends once the lock is given back.
    Result ending_ = Result::InStep;
    std::string endingLine_;
    Outcome outcome_;
    bool done_ = false;
};

// Runs a whole sync through `send`, which carries one request (waiting its delayMs first) and
// returns the answer. For the desktop's worker thread, the command line and the tests.
Outcome runSync(Run& run, const std::function<Response(const Request&)>& send);

}  // namespace vantor::sync
