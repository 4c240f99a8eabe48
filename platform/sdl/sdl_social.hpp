// The social-network client of the desktop: nothing leaves the machine. A login asks the user
// in an in-app consent card; a request is recorded as one JSON line in outbox.jsonl of the data
// folder, and its outcome comes back as a SocialOutcome input event. No access token exists.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/platform.hpp"
#include "platform/sdl/sdl_dialogs.hpp"
#include "platform/sdl/sdl_overlays.hpp"

namespace vantor::sdl {

// `text` as a JSON string, quotes included. Bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view text);

// {"path":..,"method":..,"params":{..}} with the parameters in the order given, and a newline.
std::string outboxLine(std::string_view path, std::string_view method, const Params& params);

class DesktopSocial final : public Social {
  public:
    DesktopSocial(OverlayQueue& overlays, std::filesystem::path outbox, Log& log, EmitFn emit);

    void init() override {}
    // Idle until a login; Processing while the consent card is open; then Authorised or Denied
    // for the rest of the session (a later login may ask again after Denied).
    LoginStatus loginStatus() override { return LoginStatus::of(status_); }
    void login(const std::vector<std::string>& permissions) override;
    void graphRequest(std::string_view path, std::string_view method,
                      const Params& params) override;

    const std::filesystem::path& outbox() const { return outbox_; }

  private:
    OverlayQueue& overlays_;
    std::filesystem::path outbox_;
    Log& log_;
    EmitFn emit_;
    LoginStatus::State status_ = LoginStatus::State::Idle;
};

}  // namespace vantor::sdl
