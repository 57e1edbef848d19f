// "cvpack skl": a skeleton (".skl") from its text description, written by the engine's own serialiser.
// One line a bone, parents before their children:
//   bone <name> <parent name, or - for none> <x> <y> <z>      (the position in its parent's frame)
#include "anim/Skeleton.h"
#include "filesys/PathName.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"
#include "tools/ResourceFromText.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kNoParent = "-";
// The keyword, the name, the parent and three coordinates; a line with a word missing or left over
// is refused.
constexpr size_t kBoneWords = 6;

bool AddBoneLine(const std::string& line, Skeleton& skeleton, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    if (words[0] != "bone" || words.size() != kBoneWords) {
        reason = "not \"bone <name> <parent or -> <x> <y> <z>\"";
        return false;
    }
    if (skeleton.mEntries.GetSize() >= Skeleton::kMaxBones) {
        reason = "more bones than a skeleton holds";
        return false;
    }
    Skeleton::Entry entry;
    entry.mJointName = Symbol(words[1].c_str());
    // Looked up before this entry is added, so a match is an earlier bone. Names must be unique
    // because children find their parent by name.
    if (skeleton.FindEntryIndex(entry.mJointName) >= 0) {
        reason = "a second bone named " + words[1];
        return false;
    }
    if (words[2] != kNoParent) {
        entry.mParentName = Symbol(words[2].c_str());
        // Only bones already in the list can be found, so a parent's index is smaller than its
        // child's and a bone naming itself is refused. With "-" the entry keeps its default parent
        // fields.
        entry.mParentIndex = skeleton.FindEntryIndex(entry.mParentName);
        if (entry.mParentIndex < 0) {
            reason = "the parent " + words[2] + " is not a bone given before";
            return false;
        }
    }
    float xyz[3] = {};
    // Joined again because ParseFloats takes the numbers as one string.
    if (!ParseFloats(words[3] + " " + words[4] + " " + words[5], xyz, 3)) {
        reason = "not three finite numbers for the position";
        return false;
    }
    entry.mLocalPos = Vector3(xyz[0], xyz[1], xyz[2]);
    // The rest transform repeats the position; its other parts stay as Entry sets them up.
    entry.mRestXform.mTrans = entry.mLocalPos;
    skeleton.mEntries.PushBack(entry);
    return true;
}

// Refuses a description without bones, which AddBoneLine cannot notice from single lines.
bool BuildSkeleton(const Skeleton& described, Skeleton& skeleton, std::string& reason) {
    if (described.mEntries.IsEmpty()) {
        reason = "no bones";
        return false;
    }
    skeleton.mEntries = described.mEntries;
    return true;
}

} // namespace

int MakeSkeletonFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    Skeleton described;
    return MakeResourceFromText<Skeleton>(source, target, output, described, AddBoneLine, BuildSkeleton);
}
