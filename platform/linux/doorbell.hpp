// A private door into a running program of this user: a Unix stream socket that the program
// listens on, made 0600 in a folder of the user's (the data folder, 0700). Another process rings
// it by connecting; the program answers each ring from its own wait and hangs up. A ring carries
// nothing and asks for the one thing the owner does on it (the window comes to the front), so
// nothing read from the caller can steer the program. Both ends check the other's user
// (SO_PEERCRED): a ring from another user is not answered, and a bell of another user is not
// trusted to have answered.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace vantor::door {

class Doorbell {
  public:
    Doorbell() = default;
    // Closes the bell and removes its socket, if the path still names it.
    ~Doorbell();
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    // Listens at `socket`. A socket left there by a copy that ended without removing it is
    // replaced; anything else there is left alone and the bell is not opened. False, with
    // errno set (EEXIST for that), when it cannot be.
    bool open(const std::filesystem::path& socket);
    void close();
    bool ok() const { return fd_ >= 0; }
    // Readable when a ring has come.
    int fd() const { return fd_; }
    // Takes the rings that have come, without waiting: `onRing` runs for each one from this
    // user, which is then answered; the others are hung up on unanswered. How many were answered.
    int answer(const std::function<void()>& onRing);

  private:
    int fd_ = -1;
    std::filesystem::path path_;
    dev_t device_ = 0;  // the socket file made, so that only that one is removed
    ino_t inode_ = 0;
};

enum class Rang {
    Answered,     // a program of this user took the ring
    NobodyThere,  // no bell at the path, or one whose program has ended
    Unanswered,   // a bell of another user, or one that hung up or did not answer in time
};

// Rings the bell at `socket` and waits at most `patience` for the answer.
Rang ring(const std::filesystem::path& socket, std::chrono::milliseconds patience);

}  // namespace vantor::door
