// A game for the script functions' tests: the script host's value fixture (a state with every family
// registered, an object cache, described stand-ins), frames of an injected clock, and a "Log" script
// function that records its text with the frame it ran in.
#pragma once
#include "tests/script/ScriptValueFixture.h"

#include <string>
#include <vector>

namespace cvtest {

class ScriptApiTest : public ScriptValueTest {
protected:
    static constexpr uint32_t kFrameMilliseconds = 100;

    ScriptApiTest();
    ~ScriptApiTest() override;

    // Frames of the engine: the clock moves on, the frame time is measured, the script host steps.
    void RunFrames(int frames);
    // Starts the code as a script thread (failures inside it are reported only there); false when it
    // does not compile.
    static bool RunInThread(const std::string& code);

public:
    // "Log(text)" lines as "text@frame", in the order they ran.
    static std::vector<std::string>& Log();
    static int sFrame;
};

} // namespace cvtest
