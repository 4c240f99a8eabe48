/*
 * Lets one process ring another of the same user over a Unix stream socket: the listener binds a
 * socket file and sends a fixed text to a connecting process, which takes that text as proof that
 * it was heard. Opening records the device and inode of the socket file, and closing compares them
 * before it unlinks. The listening descriptor does not block, so answer() empties the queue of
 * connections and returns, while ring() blocks under send and receive time limits. Both ends use
 * the same address builder and the same check of the peer.
 */
#include "platform/linux/doorbell.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vantor::door {

namespace {

// What a bell says to a ring it took.
constexpr std::string_view kAnswer = "ok\n";

// A socket's address for `path`. A path longer than an address holds is reached through the
// descriptor of its folder (/proc/self/fd/N/NAME), which stays open as long as this lives.
class Address {
  public:
    explicit Address(const std::filesystem::path& path) {
        std::string name = path.string();
        // The comparison leaves room for the terminating zero, which is copied too. Linux has 108
        // bytes here, so a path of 107 characters is used as it is and one of 108 goes through the
        // folder.
        if (name.size() >= sizeof addr_.sun_path) {
            folder_ = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folder_ < 0) return;
            name = "/proc/self/fd/" + std::to_string(folder_) + "/" + path.filename().string();
            // The file name alone can still be too long: "/proc/self/fd/5/" takes 16 characters
            // and leaves 91. No system call has failed here, so errno is set by hand.
            if (name.size() >= sizeof addr_.sun_path) {
                errno = ENAMETOOLONG;
                return;
            }
        }
        addr_.sun_family = AF_UNIX;
        std::memcpy(addr_.sun_path, name.c_str(), name.size() + 1);
        ok_ = true;
    }
    ~Address() {
        if (folder_ >= 0) ::close(folder_);
    }
    Address(const Address&) = delete;
    Address& operator=(const Address&) = delete;

    bool ok() const { return ok_; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t size() const { return sizeof addr_; }

  private:
    sockaddr_un addr_{};
    int folder_ = -1;
    bool ok_ = false;
};

// The kernel records these credentials when the connection is made, so the check needs no word
// from the peer. It works from either end: answer() passes the accepted socket, ring() the
// connected one.
bool sameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

// open() reports its failure through errno, which a close() on the way out could overwrite.
void closeKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

}  // namespace

// [SECTION] The bell

Doorbell::~Doorbell() {
    close();
}

bool Doorbell::open(const std::filesystem::path& socket) {
    // Opening again first gives up the earlier bell and its file, so after a failure no bell is
    // open.
    close();
    const Address address(socket);
    if (!address.ok()) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // The file bind() makes takes the socket's mode: readable and writable by the user alone.
    if (::fchmod(fd, 0600) != 0) {
        closeKeepingErrno(fd);
        return false;
    }
    int bound = ::bind(fd, address.get(), address.size());
    if (bound != 0 && errno == EADDRINUSE) {
        struct stat there {};
        // lstat() does not follow a symbolic link, so a link at the path counts as something other
        // than a socket and ends in EEXIST.
        if (::lstat(socket.c_str(), &there) == 0 && S_ISSOCK(there.st_mode)) {
            (void)::unlink(socket.c_str());  // left by a copy that ended
            bound = ::bind(fd, address.get(), address.size());
        } else {
            errno = EEXIST;
        }
    }
    struct stat made {};
    if (bound != 0 || ::listen(fd, 16) != 0 || ::lstat(socket.c_str(), &made) != 0) {
        closeKeepingErrno(fd);
        return false;
    }
    // The members are set once bind(), listen() and lstat() have all succeeded, so ok() stays
    // false after a failed open.
    fd_ = fd;
    path_ = socket;
    device_ = made.st_dev;
    inode_ = made.st_ino;
    return true;
}

void Doorbell::close() {
    if (fd_ < 0) return;
    struct stat there {};
    // Another process may have put its own socket at this path since; its inode differs, and it is
    // left in place. Inode numbers are unique only within a file system, so the device is compared
    // as well.
    if (::lstat(path_.c_str(), &there) == 0 && there.st_dev == device_ && there.st_ino == inode_)
        (void)::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

int Doorbell::answer(const std::function<void()>& onRing) {
    int answered = 0;
    // fd_ is read again on each pass because onRing may close the bell: the current caller still
    // gets its answer, then the loop ends.
    while (fd_ >= 0) {
        const int caller = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (caller < 0) {
            // A caller that gave up before it was accepted must not end the loop, as others may be
            // queued behind it.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;  // EAGAIN: no more rings
        }
        if (sameUser(caller)) {
            // The answer goes out after onRing has returned, so a caller that reads it knows the
            // action has run. With an empty onRing the ring is still answered and counted.
            if (onRing) onRing();
            (void)::send(caller, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
            ++answered;
        }
        ::close(caller);
    }
    return answered;
}

// [SECTION] Ringing

Rang ring(const std::filesystem::path& socket, std::chrono::milliseconds patience) {
    const Address address(socket);
    if (!address.ok()) return Rang::NobodyThere;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Rang::Unanswered;
    // At least a millisecond: a limit of 0 would be none.
    const auto us = std::max<std::int64_t>(
        1000, std::chrono::duration_cast<std::chrono::microseconds>(patience).count());
    // The microseconds must stay below a million, hence the split: a patience of 1500 ms is
    // 1,500,000 us, giving 1 s and 500,000 us.
    const timeval limit{static_cast<time_t>(us / 1'000'000),
                        static_cast<suseconds_t>(us % 1'000'000)};
    (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, address.get(), address.size()) != 0) {
        // Kept before close() can change it, since the result depends on it.
        const int error = errno;
        ::close(fd);
        return error == ENOENT || error == ECONNREFUSED || error == ENOTDIR ? Rang::NobodyThere
                                                                            : Rang::Unanswered;
    }
    // The bell's end: the user of the program that listens there.
    if (!sameUser(fd)) {
        ::close(fd);
        return Rang::Unanswered;
    }
    std::string heard;
    char buffer[8];
    // A stream may deliver the answer in pieces, such as "o" and then "k\n", so reading goes on
    // until three bytes are there. Longer or different text fails the comparison below.
    while (heard.size() < kAnswer.size()) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // hung up, or out of patience
        heard.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return heard == kAnswer ? Rang::Answered : Rang::Unanswered;
}

}  // namespace vantor::door
