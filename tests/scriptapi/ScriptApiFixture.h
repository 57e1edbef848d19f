// A game for the script functions' tests: the script host's cache fixture (a state with every family
// registered, an object cache; the engine's own types, never the script host tests' stand-ins), frames of an
// injected clock, and a "Log" script function that records its text with the frame it ran in.
#pragma once
#include "tests/script/ScriptCacheFixture.h"

#include <string>
#include <vector>

namespace cvtest {

class ScriptApiTest : public ScriptCacheTest {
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
