// Several radios written at once from one process, each through its own port, as a service bench
// does: the updates share nothing, so each radio receives exactly its image.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "link/LinkPort.h"
#include "protocol/Update.h"
#include "sim/RadioSimulator.h"
#include "tests/protocol/UpdateTestSupport.h"
#include "tests/support/RadioMemoryCheck.h"

namespace updater {
namespace {

using testing::RecordingHost;
using testing::SmallImage;

// One radio's simulator with its own port, host and outcome; benches are kept behind unique_ptr so
// the raw pointers handed to the threads stay valid while the vector grows.
struct Bench {
    explicit Bench(const sim::SimOptions& options) : radio(options) {}
    sim::RadioSimulator radio;
    LinkPort link;
    RecordingHost host;
    UpdateOutcome outcome;
};

TEST(UpdatesSideBySide, EachRadioGetsItsImage) {
    const FirmwareImage image = SmallImage();
    // Runs once with 2 radios and again with 8, each round building fresh benches.
    for (const int radios : {2, 8}) {
        SCOPED_TRACE(std::to_string(radios) + " radios");
        std::vector<std::unique_ptr<Bench>> benches;
        for (int i = 0; i < radios; ++i) {
            sim::SimOptions options;
            // Different listen and transfer speeds, so that the sessions differ on every line.
            options.listenSpeed = i % 2 == 0 ? 9600 : 19200;
            benches.push_back(std::make_unique<Bench>(options));
            ASSERT_TRUE(benches.back()->radio.Start());
            // The simulator must be started before its port path is given to the link; SetPortName
            // is expected to return 1.
            ASSERT_EQ(benches.back()->link.SetPortName(benches.back()->radio.PortPath()), 1);
        }
        std::vector<std::thread> updates;
        for (int i = 0; i < radios; ++i) {
            // Each thread captures its own bench pointer and index by value and shares only the
            // const image by reference.
            updates.emplace_back([&image, b = benches[i].get(), i] {
                const UpdateSettings settings{
                    i % 2 == 0 ? SpeedChoice::Speed38400 : SpeedChoice::Speed57600, 2, 0};
                // Each thread writes only its own bench's outcome, so no lock is needed; outcomes
                // are read only after the joins.
                b->outcome = RunUpdate(b->link, b->host, image, settings);
            });
        }
        for (auto& update : updates) update.join();
        for (const auto& bench : benches) {
            const auto& commands = bench->radio.Report().commands;
            std::string last;
            // Collects at most the last four commands for the failure message: with 10 commands k
            // starts at 6, with 3 at 0.
            for (size_t k = commands.size() > 4 ? commands.size() - 4 : 0; k < commands.size();
                 ++k) {
                last += commands[k] + "; ";
            }
            EXPECT_EQ(bench->outcome.result, 1)
                << bench->outcome.failedStep << ": " << bench->outcome.ReasonText()
                << ", the radio last saw: " << last;
            // The update must leave the port closed.
            EXPECT_EQ(bench->link.IsOpen(), 0);
            const sim::SimReport report = bench->radio.Report();
            EXPECT_TRUE(report.ChecksHeld()) << (report.problems.empty() ? "" : report.problems[0]);
            // An empty string means the radio's memory matches all three record sets of the image.
            EXPECT_EQ(testing::MemoryMismatch(bench->radio,
                                              {&image.lowAreaRecords, &image.mainAreaRecords,
                                               &image.topAreaTransferList}),
                      "");
        }
    }
}

}  // namespace
}  // namespace updater
