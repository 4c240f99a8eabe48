// Telling from the kernel's routing tables whether the machine has a way out.
#include <gtest/gtest.h>

#include "platform/net/network.hpp"

namespace vantor::net {
namespace {

const char* kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(Network, ADefaultRouteThatIsUpAndNotLoopbackIsAWayOut) {
    struct Case {
        const char* lines;
        bool out;
    };
    const Case v4[] = {
        {"eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", true},
        {"eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", false},  // a LAN only
        {"eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", false},  // down
        {"eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", false},  // reject
        {"lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", false},
        {"", false},
    };
    for (const Case& c : v4) {
        EXPECT_EQ(hasDefaultRouteV4(std::string(kHeader) + c.lines), c.out) << c.lines;
    }
    const std::string zero(32, '0');
    const std::string v6 = zero + " 00 " + zero +
                           " 00 fd000000000000000000000000000001 00000400 "
                           "00000010 00000000 00000003     eth0\n";
    EXPECT_TRUE(hasDefaultRouteV6(v6));
    const std::string unreachable =
        zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200200       lo\n";
    EXPECT_FALSE(hasDefaultRouteV6(unreachable));
    const std::string lan = "fd000000000000000000000000000000 40 " + zero + " 00 " + zero +
                            " 00000100 00000001 00000000 00000001     eth0\n";
    EXPECT_FALSE(hasDefaultRouteV6(lan));
}

}  // namespace
}  // namespace vantor::net
