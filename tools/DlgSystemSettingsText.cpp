// "cvpack dss": the Dlg system settings ("dialog_system_settings.dss") from a text of property groups,
// written by the settings' own serialiser. One group a line, in map order:
//   user <category> <property set name>
//   production <category> <property set name>
// where the category is "all" (every node and child), "nodes", "children", or a kind's type id (1 to 17
// for nodes, 100 to 106 for children); '#' starts a comment line.
#include <string>
#include <vector>

#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgSystemSettings.h"
#include "lang/LangMetaTypes.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

namespace {

bool ParseCategory(const std::string& word, int32_t& category) {
    if (word == "all")
        category = eDlgGroup_AllObjects;
    else if (word == "nodes")
        category = eDlgGroup_AllNodes;
    else if (word == "children")
        category = eDlgGroup_AllChildren;
    else if (!ParseInt32(word, category))
        return false;
    const bool node = category >= 1 && category <= kDlgLastNodeTypeID;
    const bool child = category >= kDlgFirstChildTypeID && category <= kDlgLastChildTypeID;
    const bool all = category >= eDlgGroup_AllObjects && category <= eDlgGroup_AllChildren;
    return node || child || all;
}

bool AddGroupLine(const std::string& line, DlgSystemSettings& settings, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    DlgObjectPropsMap* const map = words[0] == "user"         ? &settings.mPropsMapUser
                                   : words[0] == "production" ? &settings.mPropsMapProduction
                                                              : nullptr;
    int32_t category = 0;
    if (!map || words.size() != 3) {
        reason = "not \"user <category> <set>\" or \"production <category> <set>\"";
        return false;
    }
    if (!ParseCategory(words[1], category)) {
        reason = "\"" + words[1] + "\" is not all, nodes, children or a kind's type id";
        return false;
    }
    DlgObjectPropsMap::GroupDefinition* const group = map->AddGroup();
    group->mGroupCat = category;
    group->mhProps = Handle<PropertySet>(String(words[2].c_str()));
    return true;
}

} // namespace

int MakeDlgSystemSettingsFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterDlgDescriptions();
    // The groups' set names are bound through a cache of the command's own, which outlives the settings.
    ObjCacheManager cache;
    DlgSystemSettings settings;
    settings.ClearMaps();
    if (!ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
            return AddGroupLine(line, settings, reason);
        }))
        return ePackTool_Failed;
    if (!WriteMetaFile(source, target, &settings, GetMetaClassDescription<DlgSystemSettings>(), output))
        return ePackTool_Failed;
    const size_t groups = size_t(settings.mPropsMapUser.mGroupDefs.GetSize()) +
                          size_t(settings.mPropsMapProduction.mGroupDefs.GetSize());
    output.mOut += source + " -> " + target + " (" + CountText(groups, "group", "groups") + ")\n";
    return ePackTool_Done;
}
