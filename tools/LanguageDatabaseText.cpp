// cvpack's langdb and langres commands: a legacy language database written as text, one "line <id>"
// header and "<field> = <value>" lines below it, made into the engine's ".langdb" file (or its one line
// into a ".langres" file) through the types' own serialisation, so what it makes is what the engine reads.
#include "tools/PackTool.h"

#include "lang/LangMetaTypes.h"
#include "lang/LanguageDatabase.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tools/PackToolFiles.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

const char* const kLineHeader = "line";

// The flag word's value of a comma-separated list of its names (as the line's description names
// them); false with the reason for a name it does not know.
bool ParseLineFlags(const std::string& text, uint32_t& flags, std::string& reason) {
    MetaMemberDescription* const member =
        GetMetaClassDescription<LanguageResource>()->GetMemberDescription("mFlags");
    flags = 0;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string name = TrimmedText(text.substr(at, comma - at));
        at = comma + 1;
        if (name.empty())
            continue;
        const MetaFlagDescription* value = member ? member->mpFlagDescriptions : nullptr;
        while (value && name != value->mpFlagName)
            value = value->mpNext;
        if (!value) {
            reason = "unknown flag \"" + name + "\"";
            return false;
        }
        flags |= value->mFlagValue;
    }
    return true;
}

// The database being described, the line its fields go to, and which fields that line has.
struct DatabaseText {
    LanguageDatabase mDatabase;
    LanguageResource* mpLine = nullptr;
    std::set<std::string> mFieldsGiven;

    bool StartLine(const std::string& idText, std::string& reason) {
        int32_t id = 0;
        if (!ParseInt32(idText, id)) {
            reason = "not a 32-bit whole number: " + idText;
            return false;
        }
        if (mDatabase.mLanguageResources.count(id)) {
            reason = "the line " + idText + " is given twice";
            return false;
        }
        mpLine = &mDatabase.mLanguageResources[id];
        mpLine->mId = id;
        mFieldsGiven.clear();
        return true;
    }

    bool SetField(const std::string& field, const std::string& value, std::string& reason) {
        if (!mpLine) {
            reason = "a field before the first \"line <id>\"";
            return false;
        }
        if (!mFieldsGiven.insert(field).second) {
            reason = "the field \"" + field + "\" is given twice";
            return false;
        }
        const String text(value.c_str());
        if (field == "prefix")
            mpLine->mPrefix = text;
        else if (field == "text")
            mpLine->mText = text;
        else if (field == "animation")
            mpLine->mhAnimation = Handle<Animation>(text);
        else if (field == "voice")
            mpLine->mhVoiceData = Handle<SoundData>(text);
        else if (field == "flags")
            return ParseLineFlags(value, mpLine->mFlags.mFlags, reason);
        else if (field == "shared" && (value == "true" || value == "false"))
            mpLine->mShared = value == "true";
        else if (field == "shared")
            reason = "not true or false: " + value;
        else
            reason = "unknown field \"" + field + "\" (prefix, text, animation, voice, flags or shared)";
        return reason.empty();
    }

    bool AddLine(const std::string& line, std::string& reason) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            const size_t space = line.find_first_of(" \t");
            if (space != std::string::npos && line.substr(0, space) == kLineHeader)
                return StartLine(TrimmedText(line.substr(space)), reason);
            reason = "not \"line <id>\" or \"<field> = <value>\"";
            return false;
        }
        return SetField(TrimmedText(line.substr(0, equals)), TrimmedText(line.substr(equals + 1)), reason);
    }
};

} // namespace

namespace {

// The lines of the text, described into `described`; false when the text does not read.
bool DescribeLines(const std::string& source, DatabaseText& described, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return false;
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    return ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
        return described.AddLine(line, reason);
    });
}

} // namespace

int MakeLanguageDatabase(const std::string& source, const std::string& target, PackToolOutput& output) {
    // A line's animation and voice are written by the names of their cache records: without a cache of
    // the caller's, one for this command alone (made before the lines, so it outlives their handles).
    std::unique_ptr<ObjCacheManager> ownCache;
    if (!ObjCacheManager::Get())
        ownCache = std::make_unique<ObjCacheManager>();
    DatabaseText described;
    if (!DescribeLines(source, described, output))
        return ePackTool_Failed;
    if (!WriteMetaFile(source, target, &described.mDatabase, GetMetaClassDescription<LanguageDatabase>(),
                       output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + " (" +
                   CountText(described.mDatabase.mLanguageResources.size(), "line", "lines") + ")\n";
    return ePackTool_Done;
}

int MakeLanguageResource(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::unique_ptr<ObjCacheManager> ownCache;
    if (!ObjCacheManager::Get())
        ownCache = std::make_unique<ObjCacheManager>();
    DatabaseText described;
    if (!DescribeLines(source, described, output))
        return ePackTool_Failed;
    if (described.mDatabase.mLanguageResources.size() != 1) {
        output.mErr += source + ": a line resource holds exactly one \"line <id>\", not " +
                       std::to_string(described.mDatabase.mLanguageResources.size()) + "\n";
        return ePackTool_Failed;
    }
    LanguageResource& line = *described.mpLine;
    if (!WriteMetaFile(source, target, &line, GetMetaClassDescription<LanguageResource>(), output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + " (line " + std::to_string(line.mId) + ")\n";
    return ePackTool_Done;
}
