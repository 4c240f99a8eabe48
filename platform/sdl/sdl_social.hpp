// The social-network client of the desktop: nothing leaves the machine. A login asks the user
// in an in-app consent card; a request is recorded as one JSON line in outbox.jsonl of the data
// folder (written with nlohmann-json), and its outcome comes back as a SocialOutcome input
// event. No access token exists.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/platform.hpp"
#include "files/files.hpp"
#include "platform/sdl/sdl_dialogs.hpp"
#include "platform/sdl/sdl_overlays.hpp"

namespace vantor::sdl {

// {"path":..,"method":..,"params":{..}} with the parameters in the order given, and a newline:
// one line of JSON Lines. Bytes that are not UTF-8 become U+FFFD.
std::string outboxLine(std::string_view path, std::string_view method, const Params& params);

class DesktopSocial final : public Social {
  public:
    // `ops` stand in for the system calls of the outbox's appends (tests make them fail).
    DesktopSocial(OverlayQueue& overlays, std::filesystem::path outbox, Log& log, EmitFn emit,
                  const files::Ops& ops = {});

    void init() override {}
    // Idle until a login; Processing while the consent card is open; then Authorised or Denied
    // for the rest of the session (a later login may ask again after Denied).
    LoginStatus loginStatus() override { return LoginStatus::of(status_); }
    void login(const std::vector<std::string>& permissions) override;
    void graphRequest(std::string_view path, std::string_view method,
                      const Params& params) override;

    const std::filesystem::path& outbox() const { return outbox_; }

  private:
    // Appends one line to the outbox, which a link may lead elsewhere; what stands there but is
    // no file of ours (a FIFO, a folder) is moved aside first. False, logged, when it fails.
    bool record(const std::string& line);

    OverlayQueue& overlays_;
    std::filesystem::path outbox_;
    Log& log_;
    EmitFn emit_;
    files::Ops ops_;
    LoginStatus::State status_ = LoginStatus::State::Idle;
};

}  // namespace vantor::sdl
