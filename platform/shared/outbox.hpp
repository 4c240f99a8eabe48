// The social-network client of both real backends where no network client exists: nothing leaves
// the machine. A login asks the user in a consent card of the backend's own; a request is
// recorded as one JSON line in outbox.jsonl of the data folder (written with nlohmann-json), and
// its outcome comes back as a SocialOutcome input event. No access token exists.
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

// The login by consent card and the posts to the outbox. Idle until a login; Processing while the
// card is open; then Authorised or Denied for the rest of the session (a later login may ask
// again after Denied). Showing the card is the backend's: `askConsent` opens it, and the
// backend calls consentAnswered() with the user's answer.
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
    // Records the request in the outbox; its outcome arrives with the next inputs.
    void graphRequest(std::string_view path, std::string_view method,
                      const Params& params) override;
    // The user's answer to the open card; ignored when none is open.
    void consentAnswered(bool allowed);

    const Outbox& outbox() const { return outbox_; }

  protected:
    // A session that needs no login (the browser's share sheet) starts authorised.
    void authorise() { status_ = LoginStatus::State::Authorised; }
    // Hands the outcome of a request to the app.
    void finished(bool sent);

  private:
    Outbox outbox_;
    EmitFn emit_;
    AskConsentFn askConsent_;
    LoginStatus::State status_ = LoginStatus::State::Idle;
};

}  // namespace vantor::shared
