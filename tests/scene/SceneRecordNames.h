// Test helper: the names of a scene's agent records in list order.
#pragma once
#include <string>
#include <vector>

#include "scene/Scene.h"

namespace cvtest {

inline std::vector<std::string> RecordNames(Scene& scene) {
    std::vector<std::string> names;
    for (Scene::AgentInfo* info = scene.GetAgentList().GetHead(); info;
         info = Scene::AgentList::GetNext(info))
        names.push_back(info->mAgentName.StdString());
    return names;
}

} // namespace cvtest
