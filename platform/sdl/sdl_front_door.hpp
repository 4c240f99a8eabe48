// The open window's front door: a second start of the app on the same data folder (a click on
// the launcher, or on a reminder, which starts the app again) finds the folder held and rings
// this bell (platform/linux/doorbell.hpp), the socket "window.sock" in the data folder, instead
// of saying that the app is already running. The window hears the ring in its sleep, one of the
// descriptors it waits on, and comes to the front; the second start then ends quietly with
// status 0, having changed nothing in the folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/linux/doorbell.hpp"
#include "platform/sdl/sdl_wait.hpp"

namespace vantor::sdl {

class FrontDoor final : public WaitSource {
  public:
    static constexpr std::string_view kFileName = "window.sock";

    // Opens the door of `folder`, whose lock this program holds; `comeToFront` runs at each ring.
    // False (errno set) when the bell cannot be made there (a read-only folder): a second start
    // then says that the app is already running.
    bool open(const std::filesystem::path& folder, std::function<void()> comeToFront);
    bool isOpen() const { return bell_.ok(); }
    // How many rings were answered.
    int rings() const { return rings_; }

    // A second start: rings the door of `folder`. True when the window there took the ring.
    static bool ring(const std::filesystem::path& folder);

    int prepare(std::vector<pollfd>& fds) override;
    void dispatch(std::span<const pollfd> fds) override;

  private:
    door::Doorbell bell_;
    std::function<void()> comeToFront_;
    int rings_ = 0;
};

}  // namespace vantor::sdl
