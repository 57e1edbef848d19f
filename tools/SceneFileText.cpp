// cvpack's scene command: a scene written as text, its name and its agents with their base property
// sets and scene keys, made into the engine's own ".scene" file through the scene's own serialisation.
#include "tools/PackTool.h"
#include "tools/PropertyLineText.h"

#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Scene.h"
#include "tools/PackToolFiles.h"

#include <map>
#include <set>

namespace {

// Builds a scene in memory from a text read line by line, then writes it through the scene's own
// class description. MakeSceneFile hands each line to SceneText::Take, which tells the kinds apart
// by their first word and remembers the current agent, so parent and property lines belong to the
// last "agent" line above them. Parents are looked up in an object cache that MakeSceneFile owns;
// the scene keeps handles into it and has to be gone before the cache shuts down.
constexpr const char* kSceneWord = "scene ";
constexpr const char* kAgentWord = "agent ";
constexpr const char* kParentWord = "parent ";

// A line shorter than the word simply compares unequal, so no length check is needed. The words
// end in a blank, which keeps "scenery" from passing as "scene ".
bool StartsWith(const std::string& line, const char* word) {
    return line.compare(0, std::char_traits<char>::length(word), word) == 0;
}

std::string Rest(const std::string& line, const char* word) {
    return TrimmedText(line.substr(std::char_traits<char>::length(word)));
}

// What the text has given so far.
struct SceneText {
    SceneText(Scene& scene, ObjCacheManager& cache) : mScene(scene), mCache(cache) {}

    Scene& mScene;
    ObjCacheManager& mCache;
    // Null until the first "agent" line; that is how Take knows a parent or property line came too
    // early.
    Scene::AgentInfo* mpAgent = nullptr;
    // Kept per agent: two agents may set the same key, one agent may set it once.
    std::map<Scene::AgentInfo*, std::set<uint64_t>> mGivenKeys;
    // Holds the current agent's parents only, so Take empties it at each new agent.
    std::set<uint64_t> mGivenParents;

    // The file names a base set by its name only: the tool stands an empty set in for it, so that the
    // scene property set can hold it as a parent without the file being at hand.
    Handle<PropertySet> NamedSet(const std::string& name) {
        const String setName(name.c_str());
        HandleObjectInfo* record = mCache.FindObject(setName);
        if (!record->mpObject)
            record = mCache.AddObject(setName, new PropertySet(), GetMetaClassDescription<PropertySet>());
        return Handle<PropertySet>(record->mpObject ? record : nullptr);
    }

    bool Take(const std::string& line, std::string& reason) {
        if (StartsWith(line, kSceneWord)) {
            if (!mScene.GetName().empty() || mpAgent) {
                reason = "the scene's name must come once, before the agents";
                return false;
            }
            const std::string name = Rest(line, kSceneWord);
            // An empty scene name means "not given yet" to the other checks here, so it cannot be
            // taken as a name.
            if (name.empty()) {
                reason = "no scene name";
                return false;
            }
            mScene.SetName(String(name.c_str()));
            return true;
        }
        if (mScene.GetName().empty()) {
            reason = "the text starts with \"scene <name>\"";
            return false;
        }
        if (StartsWith(line, kAgentWord)) {
            const std::string name = Rest(line, kAgentWord);
            if (name.empty()) {
                reason = "no agent name";
                return false;
            }
            // Names are compared as Symbols, the form in which the scene looks its agents up.
            if (mScene.FindAgentInfo(Symbol(String(name.c_str())))) {
                reason = "the agent \"" + name + "\" is given twice";
                return false;
            }
            mpAgent = mScene.AddAgent(String(name.c_str()), Handle<PropertySet>());
            mGivenParents.clear();
            return mpAgent != nullptr;
        }
        if (!mpAgent) {
            reason = "a line of an agent before \"agent <name>\"";
            return false;
        }
        if (StartsWith(line, kParentWord)) {
            const std::string name = Rest(line, kParentWord);
            const Handle<PropertySet> parent = name.empty() ? Handle<PropertySet>() : NamedSet(name);
            if (parent.IsEmpty()) {
                reason = "no property set name";
                return false;
            }
            // Inserting and testing are one step: `second` is false when the CRC was there
            // already.
            if (!mGivenParents.insert(Symbol(String(name.c_str())).GetCRC()).second) {
                reason = "the parent \"" + name + "\" is given twice";
                return false;
            }
            return mpAgent->mAgentSceneProps.AddParent(parent);
        }
        // Whatever starts with none of the three words is taken for a property line, and
        // AddPropertyLine gives the reason if it is not one.
        return AddPropertyLine(line, mpAgent->mAgentSceneProps, mGivenKeys[mpAgent], reason);
    }
};

} // namespace

int MakeSceneFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    RegisterMetaClassDescriptions();
    // The names of the base sets; the scene goes before it.
    ObjCacheManager cache;
    // Stays failed until the file is written, so that a failure inside the block still reaches the
    // shutdown below.
    int result = ePackTool_Failed;
    {
        Scene scene;
        SceneText reader(scene, cache);
        const bool read =
            ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
                return reader.Take(line, reason);
            });
        // Take refuses any other first line itself, so this catches a text that held no line to
        // take.
        if (read && scene.GetName().empty())
            output.mErr += source + ": no \"scene <name>\" line\n";
        else if (read && WriteMetaFile(source, target, &scene, GetMetaClassDescription<Scene>(), output)) {
            output.mOut += source + " -> " + target + " (" +
                           CountText(size_t(scene.GetAgentList().GetCount()), "agent", "agents") + ")\n";
            result = ePackTool_Done;
        }
    }
    // The block above has ended the scene and its handles by now.
    cache.Shutdown();
    return result;
}
