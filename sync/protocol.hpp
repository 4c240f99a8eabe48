// One sync of the local save file with savedata.ini in a WebDAV folder, as a state machine that
// makes no request itself: the transport (libcurl on a worker thread in the window, fetch in
// the browser) carries each request and hands the answer back, so every step is the same in
// both builds and testable without a network.
//
// A sync: GET the server's file with its ETag; merge the server's history into the local one
// (a missing file is an empty history); when the merged file differs from the server's, PUT it
// with If-Match: <etag> (If-None-Match: * when there was none). A 412 means another device wrote
// first: get, merge and put again, at most kMaxWrites times, then give up until the next sync.
// A weak ETag (W/"...", which Apache gives for a file changed within the last second) never
// matches If-Match there: its 412 is followed by a GET that waits a moment first, and it counts
// as one of the tries, so it cannot loop.
//
// Faults lose nothing: a refused connection, a timeout, a 5xx, a wrong password or an answer
// that is no save file end the sync with both sides as they were. The local file is only
// replaced, with the merged text, once the server holds it too (or already held all of it).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::sync {

// The history operations the sync needs. `check` gives nothing for a text that is a save file
// the app can read, else the sentence saying why not; `merge` gives the merged save file of two
// that passed the check (an empty text is an empty history).
struct History {
    std::function<std::optional<std::string>(std::string_view text)> check;
    std::function<std::string(std::string_view local, std::string_view server)> merge;
    // Whether two save files hold the same history; null: the same bytes.
    std::function<bool(std::string_view a, std::string_view b)> same;
};

struct Request {
    enum class Method { Get, Put };
    Method method = Method::Get;
    std::string url;
    std::string ifMatch;       // the ETag the PUT must find, as the server gave it
    bool ifNoneMatch = false;  // the PUT must find no file (If-None-Match: *)
    std::string body;          // of a PUT
    int delayMs = 0;           // wait this long before sending
};

struct Response {
    enum class Transport {
        Answered,     // `status` holds the server's answer
        Unreachable,  // no connection: refused, no route, the name not found
        TimedOut,
        Failed,  // the connection broke, TLS failed, the answer was too large or malformed
    };
    Transport transport = Transport::Answered;
    int status = 0;
    std::string etag;       // the ETag header of a GET's answer, as sent
    std::string body;       // of a GET's answer
    std::string detail;     // the transport's own words for a failure, for the outcome line
    bool tooLarge = false;  // the answer's body passed Run::kMaxBodyBytes and was cut off
};

enum class Result {
    InStep,        // both sides already held the same history
    Synced,        // one side or both now hold the merged history
    Unreachable,   // the server could not be reached (refused, timed out, broken off)
    ServerFault,   // the server answered with an error (5xx, or an answer not understood)
    WrongLogin,    // 401: the user name or app password was refused
    Forbidden,     // 403
    NoFolder,      // 404 or 409 on the PUT: the folder is not there
    NotASaveFile,  // the server's savedata.ini is no save file: it is left alone
    NoETag,        // the server gives no ETag, so no write could be made safely
    KeptChanging,  // every try met another device's write (412) kMaxWrites times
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
};

// Whether a sync that ended so should be tried again when the network is back (or after a
// while): true for what may pass by itself, false where the person must act first.
bool isPassing(Result result);

class Run {
  public:
    static constexpr int kMaxWrites = 4;
    // How long the GET after a weak ETag's 412 waits: past the second within which Apache
    // keeps a changed file's ETag weak.
    static constexpr int kWeakETagWaitMs = 1100;
    // A larger answer is no save file of this app's.
    static constexpr std::size_t kMaxBodyBytes = std::size_t{64} << 20;

    // `localText` is the local save file as it is now (empty when there is none); it must have
    // passed history.check.
    Run(std::string fileUrl, std::string localText, History history);

    // The first request: the GET.
    Request first();
    // Hands over the answer to the last request. Gives the next request, or nothing once the
    // sync is over (outcome() holds how it ended).
    std::optional<Request> next(const Response& response);
    const Outcome& outcome() const { return outcome_; }
    bool done() const { return done_; }

  private:
    Request get(int delayMs);
    std::optional<Request> afterGet(const Response& response);
    std::optional<Request> afterPut(const Response& response);
    std::optional<Request> fail(Result result, std::string line);
    std::optional<Request> finish(Result result, std::string line);
    bool same(std::string_view a, std::string_view b) const;

    std::string fileUrl_;
    std::string localText_;
    History history_;
    Request::Method pending_ = Request::Method::Get;
    std::string merged_;    // the text of the last PUT
    bool weakTag_ = false;  // the last PUT's If-Match was a weak ETag
    Outcome outcome_;
    bool done_ = false;
};

// Runs a whole sync through `send`, which carries one request (waiting its delayMs first) and
// returns the answer. For the desktop's worker thread, the command line and the tests.
Outcome runSync(Run& run, const std::function<Response(const Request&)>& send);

}  // namespace vantor::sync
