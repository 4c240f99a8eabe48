// Whether this machine has a way out: a default route on an interface other than loopback, in
// the kernel's routing tables (/proc/net/route, /proc/net/ipv6_route). The window's syncs look
// at it once a second, so that a try that failed for want of a network is made again as soon
// as one is back, not only after the growing wait.
#pragma once

#include <string_view>

namespace vantor::net {

// From the text of /proc/net/route: a line with destination and mask 00000000, up (RTF_UP) and
// not a reject route, on an interface other than lo.
bool hasDefaultRouteV4(std::string_view table);
// From the text of /proc/net/ipv6_route: destination ::/0, up and not a reject route, not on lo.
bool hasDefaultRouteV6(std::string_view table);
// Both tables read now; true where they cannot be read (no /proc: assume a network).
bool networkAvailable();

// The kernel's word that a route or a link changed (a netlink socket on the routing groups):
// whether a way out came back is looked at when something changed, never polled.
class RouteChanges {
  public:
    RouteChanges();
    ~RouteChanges();
    RouteChanges(const RouteChanges&) = delete;
    RouteChanges& operator=(const RouteChanges&) = delete;

    // False when the kernel gave no such socket.
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Reads what came without waiting; true when anything did.
    bool take();

  private:
    int fd_ = -1;
};

}  // namespace vantor::net
