// Fuzz target: an ".imap" file read into an input mapper, in any of the stream forms; the mappings read
// are then activated and offered queued events, as a game's frame step would.
#include "app/input/InputMapper.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

// The mappings offered an event each: enough to reach the dispatch, few enough for a fast run.
constexpr int kEventsOffered = 8;

} // namespace

// Whatever the bytes, the read ends cleanly (a forged mapping count allocates nothing the stream does
// not back, which the sanitizers watch); the mapper then takes part in a frame step without harm (no
// script state: nothing is called), and its mappings are removed one by one from past the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    {
        InputMapper mapper;
        FuzzReadObject(data, size, "fuzz.imap", mapper);
        SetInputEnabled(true);
        mapper.SetActive(true);
        for (int i = 0; i < mapper.GetEventCount() && i < kEventsOffered; ++i)
            InputMapper::QueueEvent(mapper.GetEvent(i).mInputCode, mapper.GetEvent(i).mEvent, 0.5f, 0.5f,
                                    nullptr, 0, nullptr);
        InputMapper::UpdateAll();
        while (mapper.GetEventCount() > 0)
            mapper.DeleteEvent(mapper.GetEventCount());
        mapper.SetActive(false);
    }
    InputMapper::ClearQueue();
    SetInputEnabled(false);
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        InputMapper mapper;
        mapper.mName = "keys.imap";
        mapper.AddEvent(0x4B, eInputBegin, String("DemoKeyPressed"));
        mapper.AddEvent(kInputMouseLeftButton, eInputEnd, String("Click<AGENT>"), 2);
        mapper.AddEvent(0x320, eInputBegin, String(), -1);
        FuzzAppendSeed(mapper, form, "keys.imap", out);
    }
}
