// Fuzz target: a ".scene" file read into a scene, in any of the stream forms.
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Scene.h"

#include <memory>

// Whatever the bytes, the read ends cleanly; a failed read keeps no record, and no read keeps more
// records than the file had bytes; a read scene written again reads back and is written alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    MetaStream s;
    if (s.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("fuzz.scene", std::vector<uint8_t>(data, data + size)),
            MetaStream::eMetaStream_Read)) {
        Scene scene;
        const bool read = PerformMetaSerialize(s, &scene, GetMetaClassDescription<Scene>());
        const int records = scene.GetAgentList().GetCount();
        if (!read && records != 0)
            FuzzFail("a failed read kept records");
        if (uint64_t(records) > size)
            FuzzFail("the scene holds more records than the file held bytes");
        if (scene.IsOpen())
            FuzzFail("reading opened the scene");
        if (read)
            FuzzCheckRewrite(scene, "fuzz.scene");
    }
    s.Close();
    return 0;
}

// Scenes our own writer makes, in each stream form: a scene agent, agents with start keys, one made at
// run time.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterMetaClassDescriptions();
    for (int form = 0; form < 4; ++form) {
        Scene scene;
        scene.SetName(String("seed.scene"));
        scene.AddAgent(String("seed.scene"), Handle<PropertySet>());
        scene.FindOrAddAgentInfo(String("hero"), Handle<PropertySet>(), Vector3(1.0f, 0.0f, 2.0f),
                                 Quaternion(), false);
        scene.FindOrAddAgentInfo(String("shadow"), Handle<PropertySet>(), Vector3(), Quaternion(), true);
        std::vector<uint8_t> bytes;
        MetaStream s;
        s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.scene", &bytes),
                        MetaStream::eMetaStream_Write, 0, (form & 1) != 0);
        s.SetWriteEnciphered((form & 2) != 0);
        PerformMetaSerialize(s, &scene, GetMetaClassDescription<Scene>());
        if (!s.Close())
            FuzzFail("the writer cannot make a seed scene");
        out.push_back(std::move(bytes));
    }
}
