/*
 * Splits the kernel's two route tables into lines and fields and looks for a usable default route;
 * the parsers take plain text, and networkAvailable() feeds them the files. The tables put their
 * fields in different places, so each parser has its own test over the shared line walk.
 * RouteChanges stands apart: it tells that a link or route changed, not whether a way out exists.
 */
#include "platform/net/network.hpp"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <string>
#include <vector>

#include "files/files.hpp"

namespace vantor::net {

namespace {

constexpr unsigned long kUp = 0x0001;
constexpr unsigned long kReject = 0x0200;

// A run of blanks is one separator and makes no empty field, so padded columns keep their numbers.
// The views point into `line` and live no longer than its text.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

bool allZero(std::string_view hex) {
    return !hex.empty() && hex.find_first_not_of('0') == std::string_view::npos;
}

// A character that is no hex digit, or a value too big for unsigned long, gives 0. As flags, 0
// lacks kUp, so such a line is not usable. "0003" gives 3, which has kUp.
unsigned long hexOf(std::string_view hex) {
    unsigned long value = 0;
    for (const char c : hex) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0 || value > (~0ul >> 4)) return 0;
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    return value;
}

template <typename Fits>
bool anyLine(std::string_view table, const Fits& fits) {
    std::size_t at = 0;
    while (at < table.size()) {
        std::size_t end = table.find('\n', at);
        // A last line without a newline runs to the end of the table.
        if (end == std::string_view::npos) end = table.size();
        if (fits(fieldsOf(table.substr(at, end - at)))) return true;
        at = end + 1;
    }
    return false;
}

bool usable(unsigned long flags, std::string_view interface) {
    return (flags & kUp) != 0 && (flags & kReject) == 0 && interface != "lo";
}

}  // namespace

bool hasDefaultRouteV4(std::string_view table) {
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    return anyLine(table, [](const std::vector<std::string_view>& f) {
        // The size is tested first, as the indexes rely on it. The heading line drops out here,
        // since "Destination" is not all zeros.
        return f.size() >= 8 && allZero(f[1]) && allZero(f[7]) && f[1].size() == 8 &&
               usable(hexOf(f[3]), f[0]);
    });
}

bool hasDefaultRouteV6(std::string_view table) {
    // destination prefix-length source source-length next-hop metric refcnt use flags iface
    return anyLine(table, [](const std::vector<std::string_view>& f) {
        return f.size() >= 10 && f[0].size() == 32 && allZero(f[0]) && allZero(f[1]) &&
               usable(hexOf(f[8]), f[9]);
    });
}

bool networkAvailable() {
    const files::FileRead v4 = files::readWhole("/proc/net/route", 1 << 20);
    const files::FileRead v6 = files::readWhole("/proc/net/ipv6_route", 1 << 20);
    const bool read4 = v4.outcome == files::ReadOutcome::Read;
    const bool read6 = v6.outcome == files::ReadOutcome::Read;
    // With one table read, that one alone decides.
    if (!read4 && !read6) return true;
    return (read4 && hasDefaultRouteV4(v4.text)) || (read6 && hasDefaultRouteV6(v6.text));
}

RouteChanges::RouteChanges()
    : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    if (fd_ < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    // An unbound socket would hear no group, so a failed bind ends as no socket: ok() is false and
    // the destructor closes nothing.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RouteChanges::~RouteChanges() {
    if (fd_ >= 0) ::close(fd_);
}

bool RouteChanges::take() {
    if (fd_ < 0) return false;
    bool any = false;
    // Only the arrival counts, so the bytes are dropped and a message cut to the buffer does no
    // harm. Reading goes on until nothing is left, else the descriptor would stay readable and
    // wake a poll again at once.
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // ENOBUFS: more changed than the socket kept, which is a change too.
        if (n < 0 && errno == ENOBUFS) {
            any = true;
            continue;
        }
        return any;  // EAGAIN: nothing more
    }
}

}  // namespace vantor::net
