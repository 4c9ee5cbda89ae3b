// Which bytes count as sent after a change of the line, and the judge of the pause that follows
// it, fed arrivals and settings directly: the race between a write and a change of the settings
// cannot be staged on a terminal at will.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/LoaderDialogue.h"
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

// Which bytes read together with a change of the line were sent after it. A checkpoint's speed
// frame goes at the fast line and the switch to 19200 bit/s follows it; where 19200 is also the
// listen line, a loader that looked at the line late took the frame for bytes sent after the
// switch, and so for a byte sent the moment after it.
TEST(LoaderDialogueOrder, TheListenLineOrdersOnlyARequest) {
    SimOptions options;
    options.listenSpeed = 19200;
    LoaderDialogue loader(options);
    UartSettings listen;
    listen.speed = 19200;
    listen.stopBits = 2;
    UartSettings fast = listen;
    fast.speed = 57600;
    const auto t0 = SimClock::now();
    const auto feed = [&](std::vector<uint8_t> bytes, const UartSettings& line) {
        loader.Receive(bytes.data(), bytes.size(), Arrival{t0, t0}, line, line);
    };
    // Outside the dialogue a request read with a move to the listen line came after the move.
    EXPECT_TRUE(loader.UnderstoodOnlyAfter(fast, listen));

    feed({'Q', 'R', 'T', 'L', 'M', 'Z', 0xA7, 0x3C}, listen);
    loader.Tick(listen, 0, t0);
    loader.Tick(listen, 0, t0 + std::chrono::seconds(1));
    feed({0x02}, listen);  // identify
    feed({0x5A}, listen);  // the handshake byte
    feed({0x06}, listen);
    const uint8_t key = loader.Report().linkKey;
    feed({static_cast<uint8_t>(0x0F ^ key), static_cast<uint8_t>(0x03 ^ key)}, listen);
    ASSERT_EQ(loader.Report().commands.back(), "speed code 3 (57600 bit/s)");

    // At 57600 bit/s, the speed frame back to 19200 may be read with the switch that follows it.
    EXPECT_FALSE(loader.UnderstoodOnlyAfter(fast, listen));
    feed({static_cast<uint8_t>(0x0F ^ key), static_cast<uint8_t>(0x01 ^ key)}, fast);
    // After it, bytes that make sense only at 19200 came after the switch.
    EXPECT_TRUE(loader.UnderstoodOnlyAfter(fast, listen));
}

}  // namespace
}  // namespace updater::sim
