// The social-network client of both real backends where no network client exists: nothing is
// posted by the app. A login asks the user in a consent card of the backend's own; a request is
// recorded as one JSON line in outbox.jsonl of the data folder (written with nlohmann-json) and
// handed to the network's own share page, opened in the person's browser, where the person
// posts it or not; its outcome comes back as a SocialOutcome input event saying just that. No
// access token exists.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/events.hpp"
#include "app/platform.hpp"
#include "files/files.hpp"

namespace vantor::shared {

// Hands an input event to the app with the next frame's inputs.
using EmitFn = std::function<void(InputEvent)>;

// {"path":..,"method":..,"params":{..}} with the parameters in the order given, and a newline:
// one line of JSON Lines. Bytes that are not UTF-8 become U+FFFD.
std::string outboxLine(std::string_view path, std::string_view method, const Params& params);

// outbox.jsonl: each post appended as one line, synced. What stands at its path but is no file
// of ours (a FIFO, a folder) is moved aside first; a link is followed to its file.
class Outbox {
  public:
    static constexpr std::string_view kFileName = "outbox.jsonl";

    // `ops` stand in for the system calls of the appends (tests make them fail).
    Outbox(std::filesystem::path file, Log& log, const files::Ops& ops = {});
    // Appends the request's line; false, logged, when it could not be recorded.
    bool record(std::string_view path, std::string_view method, const Params& params);
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    Log& log_;
    files::Ops ops_;
};

// What the consent card says, in both backends: what Allow will do, in words.
inline constexpr std::string_view kConsentQuestion = "Share your record on Facebook?";
inline constexpr std::string_view kConsentExplains =
    "Allow opens Facebook's share page in your browser with the app's link, and copies your "
    "record for you to paste into your post. Nothing is posted until you post it there.";

// The network's own share page for `link`: the build's share page address with the link
// percent-encoded after it.
std::string sharePageAddress(std::string_view link);

// The login by consent card, and each post shared through the network's own share page: a
// client of our own sends nothing. Idle until a login; Processing while the card is open; then
// Authorised or Denied for the rest of the session (a later login may ask again after Denied).
// Showing the card is the backend's: `askConsent` opens it (with the permissions the app asks
// for; the card says in words what Allow does), and the backend calls consentAnswered() with
// the user's answer. A post is appended to the outbox, the record of what was shared, and the
// backend opens the share page with the post's link and copies its message (openSharePage).
class ConsentSocial : public Social {
  public:
    using AskConsentFn = std::function<void(const std::vector<std::string>& permissions)>;

    ConsentSocial(std::filesystem::path outbox, Log& log, EmitFn emit, AskConsentFn askConsent,
                  const files::Ops& ops = {});
    // The card's answer comes back to this very object.
    ConsentSocial(const ConsentSocial&) = delete;
    ConsentSocial& operator=(const ConsentSocial&) = delete;

    void init() override {}
    LoginStatus loginStatus() override { return LoginStatus::of(status_); }
    // One card at a time; an authorised session needs none.
    void login(const std::vector<std::string>& permissions) override;
    // Records the request in the outbox and opens the share page for its "link" with its
    // "message"; the outcome arrives with the inputs after the backend has done so.
    void graphRequest(std::string_view path, std::string_view method,
                      const Params& params) override;
    // The user's answer to the open card; ignored when none is open.
    void consentAnswered(bool allowed);

    const Outbox& outbox() const { return outbox_; }

  protected:
    // A session that needs no login (the browser's share sheet) starts authorised.
    void authorise() { status_ = LoginStatus::State::Authorised; }
    // Hands the outcome of a request to the app.
    void finished(SocialOutcome outcome);
    // Opens the share page at `address` (sharePageAddress of the post's link) and copies
    // `message` for the person to paste; then, now or later, calls sharePageDone().
    virtual void openSharePage(const std::string& address, const std::string& message) = 0;
    // Whether the page was opened and the message copied.
    void sharePageDone(bool opened, bool copied);

  private:
    Outbox outbox_;
    EmitFn emit_;
    AskConsentFn askConsent_;
    LoginStatus::State status_ = LoginStatus::State::Idle;
};

}  // namespace vantor::shared
