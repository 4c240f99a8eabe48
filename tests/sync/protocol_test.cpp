// The sync's protocol step by step, against scripted answers: which requests it makes, with
// which preconditions, and what it leaves on each side when the server or the network fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save_texts.hpp"
#include "sync/history.hpp"
#include "sync/protocol.hpp"

namespace vantor::sync {
namespace {

using test::saveWith;

const std::string kLocal = saveWith({{"1/3/2026", 20}, {"3/3/2026", 22}});
const std::string kServer = saveWith({{"2/3/2026", 30}});
const std::string kUrl = "https://dav.example/vantor/savedata.ini";

Response answer(int status, std::string etag = {}, std::string body = {}) {
    Response r;
    r.status = status;
    r.etag = std::move(etag);
    r.body = std::move(body);
    return r;
}
Response broken(Response::Transport transport) {
    Response r;
    r.transport = transport;
    r.detail = "Connection refused";
    return r;
}
// The folder's file read back right after a PUT: what was put.
const std::string kPutBody = "<the body of the last PUT>";
Response back() {
    return answer(200, "\"e9\"", kPutBody);
}
// A server with no ETag: a file with only a Last-Modified, or nothing at all.
Response dated(std::string body, std::string lastModified = "Tue, 03 Mar 2026 10:00:00 GMT") {
    Response r = answer(200, "", std::move(body));
    r.lastModified = std::move(lastModified);
    return r;
}
Response locked(std::string token) {
    Response r = answer(200);
    r.lockToken = std::move(token);
    return r;
}

// The requests a run made, as "GET", "PUT If-Match:X", "PUT If-None-Match:*",
// "PUT If-Unmodified-Since:X", "PUT If:TOKEN", "LOCK", "UNLOCK TOKEN", with "+wait" after one
// that waits first.
struct Played {
    std::vector<std::string> requests;
    Outcome outcome;
    std::string lastBody;
};

Played play(const std::string& local, const std::vector<Response>& answers) {
    Run run(kUrl, local, saveFileHistory());
    Played played;
    std::optional<Request> request = run.first();
    std::size_t next = 0;
    while (request) {
        EXPECT_EQ(request->url, kUrl);
        static const char* const kMethods[] = {"GET", "PUT", "LOCK", "UNLOCK"};
        std::string line = kMethods[static_cast<int>(request->method)];
        if (!request->ifMatch.empty()) line += " If-Match:" + request->ifMatch;
        if (request->ifNoneMatch) line += " If-None-Match:*";
        if (!request->ifUnmodifiedSince.empty())
            line += " If-Unmodified-Since:" + request->ifUnmodifiedSince;
        if (!request->lockToken.empty())
            line += (request->method == Request::Method::Put ? " If:" : " ") + request->lockToken;
        if (request->delayMs > 0) line += " +wait";
        if (request->method == Request::Method::Put) played.lastBody = request->body;
        played.requests.push_back(line);
        if (next == answers.size()) {
            ADD_FAILURE() << "the run asked more than was scripted: " << line;
            break;
        }
        Response given = answers[next++];
        if (given.body == kPutBody) given.body = played.lastBody;
        request = run.next(given);
    }
    EXPECT_EQ(next, answers.size()) << "answers left unused";
    played.outcome = run.outcome();
    return played;
}

struct Case {
    const char* name;
    std::string local;
    std::vector<Response> answers;
    std::vector<std::string> requests;  // expected
    Result result;
    bool localChanges;
    bool wroteServer;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ProtocolCase : public ::testing::TestWithParam<Case> {};

TEST_P(ProtocolCase, MakesTheseRequestsAndEndsSo) {
    const Case& c = GetParam();
    const Played played = play(c.local, c.answers);
    EXPECT_EQ(played.requests, c.requests);
    EXPECT_EQ(played.outcome.result, c.result) << played.outcome.line;
    EXPECT_EQ(played.outcome.local.has_value(), c.localChanges) << played.outcome.line;
    EXPECT_EQ(played.outcome.wroteServer, c.wroteServer);
    EXPECT_FALSE(played.outcome.line.empty());
}

const std::string kMerged = saveWith({{"1/3/2026", 20}, {"2/3/2026", 30}, {"3/3/2026", 22}});
const std::string kHtml = "<!DOCTYPE html><html><body>Log in</body></html>";
// A save file after the fitness test, before the first set: no "Day", no "Total" yet.
const std::string kPlaced = "[save1]\nFirsttime=0\nProgress=112\n";

// A save file cut short in its last line, as a GET racing another device's PUT may see it.
const std::string kHalf = kServer.substr(0, kServer.size() - 4);
// What another device wrote after this one's GET, let through by a server that ignores
// If-Match.
const std::string kOther = saveWith({{"2/3/2026", 30}, {"4/3/2026", 40}});
const std::string kDate = "Tue, 03 Mar 2026 10:00:00 GMT";

INSTANTIATE_TEST_SUITE_P(
    Sync, ProtocolCase,
    ::testing::Values(
        // columns: name, local, answers, requests made, result, local changes, server written
        Case{"FirstDeviceCreatesTheFile",
             kLocal,
             {answer(404), answer(201), back()},
             {"GET", "PUT If-None-Match:*", "GET"},
             Result::Synced,
             false,
             true},
        Case{"BothSidesMerge",
             kLocal,
             {answer(200, "\"e1\"", kServer), answer(204), back()},
             {"GET", "PUT If-Match:\"e1\"", "GET"},
             Result::Synced,
             true,
             true},
        Case{"ServerHoldsEverythingAlready",
             kLocal,
             {answer(200, "\"e1\"", kLocal)},
             {"GET"},
             Result::InStep,
             false,
             false},
        Case{"ServerHasMoreOnly",
             kLocal,
             {answer(200, "\"e1\"", kMerged)},
             {"GET"},
             Result::Synced,
             true,
             false},
        Case{"NothingAnywhere", "", {answer(404)}, {"GET"}, Result::InStep, false, false},
        Case{"APlacementOnlyOnTheServerComesHere",
             "",
             {answer(200, "\"e1\"", kPlaced)},
             {"GET"},
             Result::Synced,
             true,
             false},
        Case{"APlacementOnlyHereGoesToTheServer",
             kPlaced,
             {answer(404), answer(201), back()},
             {"GET", "PUT If-None-Match:*", "GET"},
             Result::Synced,
             false,
             true},
        Case{"AnotherDeviceWroteFirst",
             kLocal,
             {answer(200, "\"e1\"", kServer), answer(412), answer(200, "\"e2\"", kMerged)},
             {"GET", "PUT If-Match:\"e1\"", "GET"},
             Result::Synced,
             true,
             false},
        Case{"WeakETagGetsAgainAfterAWait",
             kLocal,
             {answer(200, "W/\"e1\"", kServer), answer(412), answer(200, "\"e1\"", kServer),
              answer(204), back()},
             {"GET", "PUT If-Match:W/\"e1\"", "GET +wait", "PUT If-Match:\"e1\"", "GET"},
             Result::Synced,
             true,
             true},
        Case{"AWeakETagThatNeverMatchesGivesUp",
             kLocal,
             {answer(200, "W/\"e\"", kServer), answer(412), answer(200, "W/\"e\"", kServer),
              answer(412), answer(200, "W/\"e\"", kServer), answer(412),
              answer(200, "W/\"e\"", kServer), answer(412)},
             {"GET", "PUT If-Match:W/\"e\"", "GET +wait", "PUT If-Match:W/\"e\"", "GET +wait",
              "PUT If-Match:W/\"e\"", "GET +wait", "PUT If-Match:W/\"e\""},
             Result::KeptChanging,
             false,
             false},
        // A server that let another device's write through on the same ETag: the read-back
        // finds it, and this device merges and writes again.
        Case{"AWriteLetThroughIsCaughtByTheReadBack",
             kLocal,
             {answer(200, "\"e1\"", kServer), answer(204), answer(200, "\"e2\"", kOther),
              answer(204), back()},
             {"GET", "PUT If-Match:\"e1\"", "GET", "PUT If-Match:\"e2\"", "GET"},
             Result::Synced,
             true,
             true},
        Case{"AServerThatKeepsNothingIsSaidSo",
             kLocal,
             {answer(404), answer(201), answer(404)},
             {"GET", "PUT If-None-Match:*", "GET"},
             Result::NotKept,
             false,
             false},
        // Servers without ETags.
        Case{"NoETagLocksReadsAgainAndWritesUnderTheLock",
             kLocal,
             {dated(kServer), locked("urn:t1"), dated(kServer), answer(204), back(), answer(204)},
             {"GET", "LOCK", "GET", "PUT If:urn:t1", "GET", "UNLOCK urn:t1"},
             Result::Synced,
             true,
             true},
        Case{"ALockHeldByAnotherDeviceIsWaitedFor",
             kLocal,
             {dated(kServer), answer(423), dated(kServer), locked("urn:t2"), dated(kServer),
              answer(204), back(), answer(204)},
             {"GET", "LOCK", "GET +wait", "LOCK", "GET", "PUT If:urn:t2", "GET", "UNLOCK urn:t2"},
             Result::Synced,
             true,
             true},
        Case{"AFailedWriteUnderALockGivesItBack",
             kLocal,
             {dated(kServer), locked("urn:t3"), dated(kServer), answer(500), answer(204)},
             {"GET", "LOCK", "GET", "PUT If:urn:t3", "UNLOCK urn:t3"},
             Result::ServerFault,
             false,
             false},
        Case{"NoETagNoLockWritesIfUnmodifiedSince",
             kLocal,
             {dated(kServer), answer(405), dated(kServer), answer(204), back()},
             {"GET", "LOCK", "GET", "PUT If-Unmodified-Since:" + kDate, "GET"},
             Result::Synced,
             true,
             true},
        Case{"NoETagNoLockNoDateTakesTheDaysAndWritesNothing",
             kLocal,
             {dated(kServer, ""), answer(500), dated(kServer, "")},
             {"GET", "LOCK", "GET"},
             Result::NoSafeWrite,
             true,
             false},
        // A file that fails the check is read again: another device may be writing it.
        Case{"AHalfWrittenFileIsReadAgain",
             kLocal,
             {answer(200, "\"e1\"", kHalf), answer(200, "\"e2\"", kServer), answer(204), back()},
             {"GET", "GET +wait", "PUT If-Match:\"e2\"", "GET"},
             Result::Synced,
             true,
             true},
        Case{"AnHtmlPageIsNoSaveFile",
             kLocal,
             {answer(200, "\"e1\"", kHtml), answer(200, "\"e1\"", kHtml),
              answer(200, "\"e1\"", kHtml), answer(200, "\"e1\"", kHtml)},
             {"GET", "GET +wait", "GET +wait", "GET +wait"},
             Result::NotASaveFile,
             false,
             false},
        // Faults: nothing changes, and each says its cause.
        Case{"RefusedConnection",
             kLocal,
             {broken(Response::Transport::Unreachable)},
             {"GET"},
             Result::Unreachable,
             false,
             false},
        Case{"TimeoutOnThePut",
             kLocal,
             {answer(200, "\"e1\"", kServer), broken(Response::Transport::TimedOut)},
             {"GET", "PUT If-Match:\"e1\""},
             Result::Unreachable,
             false,
             false},
        Case{"AnUntrustedCertificate",
             kLocal,
             {broken(Response::Transport::Untrusted)},
             {"GET"},
             Result::Untrusted,
             false,
             false},
        Case{"NoSpaceOnTheServer",
             kLocal,
             {answer(200, "\"e1\"", kServer), answer(507)},
             {"GET", "PUT If-Match:\"e1\""},
             Result::NoSpace,
             false,
             false},
        Case{"ServerErrorOnThePut",
             kLocal,
             {answer(200, "\"e1\"", kServer), answer(500)},
             {"GET", "PUT If-Match:\"e1\""},
             Result::ServerFault,
             false,
             false},
        Case{"ServerErrorOnTheGet",
             kLocal,
             {answer(503)},
             {"GET"},
             Result::ServerFault,
             false,
             false},
        Case{"WrongPassword", kLocal, {answer(401)}, {"GET"}, Result::WrongLogin, false, false},
        Case{"MissingFolder",
             kLocal,
             {answer(404), answer(409)},
             {"GET", "PUT If-None-Match:*"},
             Result::NoFolder,
             false,
             false},
        Case{"ARedirectIsNotFollowed",
             kLocal,
             {answer(302)},
             {"GET"},
             Result::Redirected,
             false,
             false},
        Case{"ARedirectTheBrowserDidNotFollow",
             kLocal,
             {broken(Response::Transport::Redirected)},
             {"GET"},
             Result::Redirected,
             false,
             false},
        Case{"NoCorsForThePage",
             kLocal,
             {broken(Response::Transport::Blocked)},
             {"GET"},
             Result::NoCors,
             false,
             false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Protocol, WhatIsPutIsTheMergeOfBothAndBecomesTheLocalFile) {
    const Played played = play(kLocal, {answer(200, "\"e1\"", kServer), answer(204), back()});
    EXPECT_EQ(test::historyOf(played.lastBody), test::historyOf(kMerged));
    ASSERT_TRUE(played.outcome.local);
    EXPECT_EQ(*played.outcome.local, played.lastBody);
}

TEST(Protocol, AnAnswerTooLargeIsNoSaveFile) {
    Response large = answer(200, "\"e\"");
    large.tooLarge = true;
    const Played played = play(kLocal, {large});
    EXPECT_EQ(played.outcome.result, Result::NotASaveFile);
}

// A connection that breaks says so, not that the folder could not be reached; and once the
// folder took this device's write, the line says that nothing changed here, not nothing at all.
TEST(Protocol, ABrokenConnectionIsSaidAsSuchAndBeforeOrAfterTheWrite) {
    Response cut = broken(Response::Transport::Failed);
    cut.detail = "transfer closed with 80 bytes remaining to read";
    struct Line {
        const char* when;
        std::vector<Response> answers;
        const char* says;
    };
    for (const Line& c : {Line{"on the first read", {cut}, "; nothing changed."},
                          Line{"on the read-back",
                               {answer(200, "\"e1\"", kServer), answer(204), cut},
                               "; nothing changed here."}}) {
        SCOPED_TRACE(c.when);
        const Played played = play(kLocal, c.answers);
        EXPECT_EQ(played.outcome.result, Result::Unreachable);
        const std::string& line = played.outcome.line;
        EXPECT_EQ(line.find("could not be reached"), std::string::npos) << line;
        EXPECT_NE(line.find("connection to the folder broke (" + cut.detail + ")"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(c.says), std::string::npos) << line;
    }
    const Played refused = play(kLocal, {broken(Response::Transport::Unreachable)});
    EXPECT_NE(refused.outcome.line.find("could not be reached"), std::string::npos);
}

TEST(SyncHistory, SameEntriesIgnoresOrderAndLineEnds) {
    EXPECT_TRUE(sameEntries("[a]\nx=1\ny=2\n", "[a]\r\ny=2\r\nx=1\r\n"));
    EXPECT_FALSE(sameEntries("[a]\nx=1\n", "[b]\nx=1\n"));
    EXPECT_FALSE(sameEntries("[a]\nx=1\n", "[a]\nx=2\n"));
}

}  // namespace
}  // namespace vantor::sync
