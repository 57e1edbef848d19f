// "cvpack ptable": a phoneme table (".ptable") from its text description, written by the engine's own
// serialiser. The table starts with the twelve default phonemes, each showing nothing; one record a line:
//   phoneme <name> <resource> [<relative priority>]   (a ".chore" resource is a chore, else an animation)
//   name <name>                                       (the target's file name when left out)
#include "anim/Animation.h"
#include "anim/behave/PhonemeTable.h"
#include "chore/Chore.h"
#include "filesys/PathName.h"
#include "object/ObjCacheManager.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* kChoreExtension = "chore";

struct DescribedTable {
    PhonemeTable mTable;
    // Phonemes given so far, by Symbol: names that differ in case are one phoneme.
    std::set<Symbol> mGiven;
};

bool AddPhonemeTableLine(const std::string& line, DescribedTable& described, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    const std::string& kind = words[0];
    if (kind == "name" && words.size() == 2) {
        described.mTable.mName = String(words[1].c_str());
        return true;
    }
    if (kind == "phoneme" && (words.size() == 3 || words.size() == 4)) {
        const Symbol phoneme(words[1].c_str());
        if (!described.mGiven.insert(phoneme).second) {
            reason = "the phoneme " + words[1] + " is given twice";
            return false;
        }
        int32_t priority = 0;
        if (words.size() == 4 && !ParseInt32(words[3], priority)) {
            reason = "the relative priority is not a whole number";
            return false;
        }
        const String resource(words[2].c_str());
        if (pathname::EqualsIgnoreCase(pathname::Extension(resource.c_str()).c_str(), kChoreExtension))
            described.mTable.SetEntryChore(phoneme, Handle<Chore>(resource));
        else
            described.mTable.SetEntryAnimation(phoneme, Handle<Animation>(resource));
        described.mTable.mAnimations[phoneme].mRelativePriority = priority;
        return true;
    }
    reason = "not \"phoneme <name> <resource> [<relative priority>]\" or \"name <name>\"";
    return false;
}

} // namespace

int MakePhonemeTableFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    // The entries are written by the names of their cache records: without a cache of the caller's, one
    // for this command alone (made before the table, so it outlives the table's handles).
    std::unique_ptr<ObjCacheManager> ownCache;
    if (!ObjCacheManager::Get())
        ownCache = std::make_unique<ObjCacheManager>();
    DescribedTable described;
    described.mTable.mName = pathname::FileName(target).c_str();
    if (!ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
            return AddPhonemeTableLine(line, described, reason);
        }))
        return ePackTool_Failed;
    if (!WriteMetaFile(source, target, &described.mTable, GetMetaClassDescription<PhonemeTable>(), output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + " (" +
                   CountText(described.mTable.mAnimations.size(), "phoneme", "phonemes") + ")\n";
    return ePackTool_Done;
}
