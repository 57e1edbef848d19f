// Scripts that drive playback controllers over an open scene with the agent "hero": controllers made here
// and handed to the scripts as globals, and frames that advance the controllers and then resume the script
// threads.
#pragma once
#include "anim/PlaybackController.h"
#include "foundation/Ptr.h"
#include "tests/scriptapi/SceneScriptFixture.h"

#include <string>

namespace cvtest {

class PlaybackScriptTest : public SceneScriptTest {
protected:
    PlaybackScriptTest();
    ~PlaybackScriptTest() override;

    // A new controller of the name and length, not started, set as the script global.
    Ptr<PlaybackController> MakeController(const char* global, const char* name, float length = 2.0f);
    // The script global's controller; null when it holds none.
    static PlaybackController* ControllerOf(const char* global);
    // Frames of 0.1 s: the controllers advance, then the waiting script threads resume.
    static void RunFrames(int frames);
    // Starts the code as a script thread; false when it does not compile.
    static bool RunInThread(const std::string& code);

    Agent* mpHero = nullptr;
};

} // namespace cvtest
