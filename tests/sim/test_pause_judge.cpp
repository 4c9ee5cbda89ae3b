// The judge of the pause after a change of the line, fed arrivals with known bounds: the race
// between a write and a change of the settings cannot be staged on a terminal at will.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/PauseJudge.h"

namespace updater::sim {
namespace {

using std::chrono::milliseconds;

struct Step {
    milliseconds notBefore;  // from the moment the loader last saw the old settings
    milliseconds seenBy;
    bool newLineOnly;
};

struct ChangeCase {
    const char* name;
    std::vector<Step> bytes;
    bool fault;
};

TEST(PauseJudgeLineChange, JudgesOnlyBytesThatSurelyFollowTheChange) {
    // The change was seen 2 ms after the last sample that still showed the old settings.
    const ChangeCase cases[] = {
        // Written just before the change (the last bytes before a close) and read after it.
        {"byte that may precede the change", {{milliseconds(1), milliseconds(4), false}}, false},
        {"byte that only the new settings explain",
         {{milliseconds(1), milliseconds(4), true}},
         true},
        {"byte surely after, too soon", {{milliseconds(3), milliseconds(5), false}}, true},
        {"byte surely after, in time", {{milliseconds(101), milliseconds(103), false}}, false},
        // The change waits for the first byte that surely follows it.
        {"byte that may precede, then one too soon",
         {{milliseconds(1), milliseconds(4), false}, {milliseconds(30), milliseconds(32), false}},
         true},
        {"byte that may precede, then one in time",
         {{milliseconds(1), milliseconds(4), false}, {milliseconds(120), milliseconds(122), false}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> problems;
        PauseJudge judge(false, milliseconds(0),
                         [&](const std::string& what) { problems.push_back(what); });
        const auto t0 = SimClock::now();
        UartSettings from;
        from.speed = 57600;
        UartSettings to;
        to.speed = 19200;
        judge.LineChanged(LineChange{t0, t0 + milliseconds(2), from, to});
        for (const Step& step : c.bytes) {
            judge.ByteArrived(Arrival{t0 + step.notBefore, t0 + step.seenBy}, step.newLineOnly);
        }
        if (c.fault) {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find("after the line was set to 19200"), std::string::npos)
                << problems[0];
        } else {
            EXPECT_TRUE(problems.empty()) << problems.front();
        }
    }
}

}  // namespace
}  // namespace updater::sim
