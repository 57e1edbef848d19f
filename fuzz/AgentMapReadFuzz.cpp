// Fuzz target: an ".amap" file read into an empty agent map and into one that holds an agent, in any of
// the stream forms, and the same bytes parsed as the text form "agentmap.txt".
#include <string_view>

#include "foundation/String.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/AgentMap.h"

namespace {

void AddFuzzAgent(AgentMap& map) {
    map.SetActor(String("Keeper"), String("keeper"));
    map.AddModel(String("lamp.d3dmesh"), String("keeper"));
}

} // namespace

// Whatever the bytes, each read ends cleanly; no map holds more agents, or an agent more models, than the
// input had bytes; a stream that failed leaves the map it was read into as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    AgentMap fresh;
    const bool read = FuzzReadObject(data, size, "fuzz.amap", fresh);
    if (fresh.maAgents.size() > size)
        FuzzFail("the map holds more agents than the file held bytes");
    if (!read && fresh.HasEntries())
        FuzzFail("a failed read left agents behind");
    for (const auto& pair : fresh.maAgents)
        if (pair.second.mazModels.size() > size)
            FuzzFail("an agent holds more models than the file held bytes");

    AgentMap held;
    AddFuzzAgent(held);
    const AgentMap before = held;
    if (!FuzzReadObject(data, size, "fuzz.amap", held) && !(held.maAgents == before.maAgents))
        FuzzFail("a failed read changed the map it was read into");

    AgentMap text;
    text.ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text.maAgents.size() > size)
        FuzzFail("the text gave more agents than it had bytes");
    text.ParseText(text.FormatText().View());
    return 0;
}

// Maps our own writer makes, in each stream form, and the text form of one.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    AgentMap map;
    AddFuzzAgent(map);
    map.SetActor(String("Hero"), String("hero"));
    map.AddModel(String("hero.d3dmesh"), String("hero"));
    map.AddModel(String("cape.d3dmesh"), String("hero"));
    map.AddModel(String("boat.d3dmesh"), String("boat"));
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        FuzzAppendSeed(map, form, "seed.amap", out);
        AgentMap empty;
        FuzzAppendSeed(empty, form, "seed.amap", out);
    }
    const String text = map.FormatText();
    out.emplace_back(text.begin(), text.end());
}
