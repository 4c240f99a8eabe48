#include "platform/sdl/sdl_front_door.hpp"

#include <chrono>
#include <string>
#include <utility>

namespace vantor::sdl {

namespace {

// How long a second start waits for the window to take its ring: the window answers at its next
// wake, at once unless it is in the middle of starting.
constexpr std::chrono::seconds kPatience{10};

}  // namespace

bool FrontDoor::open(const std::filesystem::path& folder, std::function<void()> comeToFront) {
    comeToFront_ = std::move(comeToFront);
    return bell_.open(folder / std::string(kFileName));
}

bool FrontDoor::ring(const std::filesystem::path& folder) {
    return door::ring(folder / std::string(kFileName), kPatience) == door::Rang::Answered;
}

int FrontDoor::prepare(std::vector<pollfd>& fds) {
    if (bell_.ok()) fds.push_back({bell_.fd(), POLLIN, 0});
    return -1;
}

void FrontDoor::dispatch(std::span<const pollfd> fds) {
    if (fds.empty() || (fds[0].revents & POLLIN) == 0) return;
    rings_ += bell_.answer(comeToFront_);
}

}  // namespace vantor::sdl
