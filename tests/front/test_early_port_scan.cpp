// The start-up scan begun before the window exists: it runs at once on a port object of its
// own, the window's first look takes its result (or its failure) and the name it left, and any
// later look scans again through the window's own link.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "front/EarlyPortScan.h"
#include "link/SerialPort.h"

namespace updater {
namespace {

PortInfo Port(const std::string& device) {
    PortInfo port;
    port.device = device;
    return port;
}

TEST(EarlyPortScan, RunsAtOnceOnItsOwnPortAndHandsOverItsPortsAndLastName) {
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<const SerialPort*> probes;
    EarlyPortScan scan([&](SerialPort& probe) {
        probes.push_back(&probe);
        if (probes.size() == 1) {
            started.set_value();
            released.wait();  // held until the test has seen it start
        }
        static_cast<void>(probe.SetPortName(probes.size() == 1 ? "COM7" : "COM9"));
        return std::vector<PortInfo>{Port("COM" + std::to_string(probes.size()))};
    });
    // Started by the constructor, before anyone asked for the ports.
    started.get_future().wait();
    release.set_value();

    SerialPort link;
    PortEnumerator enumerate = scan.Enumerator();
    std::vector<PortInfo> first = enumerate(link);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].device, "COM1");
    EXPECT_EQ(link.PortName(), "COM7") << "the link named as the scan left its own port";
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_NE(probes[0], &link) << "the early scan never touches the window's link";

    std::vector<PortInfo> again = enumerate(link);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].device, "COM2") << "a later look scans again";
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[1], &link);
    EXPECT_EQ(link.PortName(), "COM9");
}

TEST(EarlyPortScan, HandsOverItsFailureAndAnEmptyResultLeavesTheLinkUnnamed) {
    EarlyPortScan failing(
        [](SerialPort&) -> std::vector<PortInfo> { throw std::runtime_error("no port list"); });
    SerialPort link;
    EXPECT_THROW(failing.Enumerator()(link), std::runtime_error);

    EarlyPortScan none([](SerialPort&) { return std::vector<PortInfo>{}; });
    EXPECT_TRUE(none.Enumerator()(link).empty());
    EXPECT_EQ(link.PortName(), "");
}

TEST(EarlyPortScan, EndsCleanlyWhenNobodyTakesItsResult) {
    int scans = 0;
    {
        EarlyPortScan unused([&scans](SerialPort&) {
            ++scans;
            return std::vector<PortInfo>{};
        });
    }
    EXPECT_EQ(scans, 1) << "the scan ran to its end before the object went";
}

}  // namespace
}  // namespace updater
