// "cvpack amap": an agent map (".amap") from the engine's own text form of it ("agentmap.txt"), read by
// the engine's parser and written by its serialiser. One line an agent: "<agent> <actor> [<model> ...]";
// a line starting with '#' is a comment.
#include "scene/AgentMap.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

int MakeAgentMapFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    AgentMap map;
    map.ParseText(text);
    if (!WriteMetaFile(source, target, &map, GetMetaClassDescription<AgentMap>(), output))
        return ePackTool_Failed;
    output.mOut +=
        source + " -> " + target + " (" + CountText(map.maAgents.size(), "agent", "agents") + ")\n";
    return ePackTool_Done;
}
