// cvpack's chore command: a chore described as text (its flags, resources with their blocks, keys and
// embedded look-at or eyes, and rows with the resources they play), written as the engine's ".chore" file
// through the chore's own serialisation.
#include <set>
#include <string>
#include <vector>

#include "anim/ik/InverseKinematics.h"
#include "anim/procedural/ProceduralEyes.h"
#include "anim/procedural/ProceduralLookAt.h"
#include "anim/values/KeyframedValue.h"
#include "chore/Chore.h"
#include "filesys/PathName.h"
#include "object/MetaContainers.h"
#include "object/ObjCacheManager.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"
#include "tools/PropertyLineText.h"

namespace {

// One word of the "flags" line and the bit it sets. The message in AddFlags spells the words out
// again, so a new row here needs a change there too.
struct FlagName {
    const char* mpName;
    uint32_t mFlag;
};
constexpr FlagName kFlags[] = {{"reset-cameras", Chore::eResetNavCameras},
                               {"fade", Chore::eFade},
                               {"loop", Chore::eLoop},
                               {"end-pause", Chore::eEndPause}};

// What is carried from one description line to the next. The two pointers refer to parts of mChore
// and own nothing; they are null until the first "resource" or "agent" line, which the dependent
// lines test before using them.
struct ChoreText {
    Chore mChore;
    // Tells WriteChoreText whether a "length" line set the chore's length, so that it does not
    // replace it.
    bool mbLengthGiven = false;
    // The resource "block", "embed", "key" and "look-constraint" lines go to and the row "play" and
    // "attach" lines go to.
    ChoreResource* mpResource = nullptr;
    ChoreAgent* mpAgent = nullptr;
    // The keys the last resource's lines gave.
    std::set<uint64_t> mGivenKeys;
};

// The procedural objects a resource may embed, by the word that names them.
struct EmbeddedName {
    const char* mpName;
    // A function rather than the description itself, so the type is fetched when an "embed" line
    // names it and not while this table is being initialised.
    MetaClassDescription* (*mpGetType)();
};
const EmbeddedName kEmbedded[] = {
    {"look-at", &GetMetaClassDescription<Procedural_LookAt>},
    {"eyes", &GetMetaClassDescription<ProceduralEyes>},
    {"inverse-kinematics", &GetMetaClassDescription<InverseKinematics>},
    {"inverse-kinematics-attach", &GetMetaClassDescription<InverseKinematicsAttach>}};

// Word 0 is "flags" itself, so reading starts at 1. Bits are only ever added, so several "flags"
// lines add up, and a line with no flag words changes nothing.
bool AddFlags(const std::vector<std::string>& words, Chore& chore, std::string& reason) {
    for (size_t i = 1; i < words.size(); ++i) {
        bool known = false;
        for (const FlagName& flag : kFlags)
            if (words[i] == flag.mpName) {
                chore.mFlags |= flag.mFlag;
                known = true;
            }
        if (!known) {
            reason = "not a chore flag (reset-cameras, fade, loop, end-pause): " + words[i];
            return false;
        }
    }
    return true;
}

// "resource <name> <length> [priority <n>] [disabled]": the resource's "time" control value spans its
// length.
bool AddResource(const std::vector<std::string>& words, ChoreText& text, std::string& reason) {
    float length = 0.0f;
    if (words.size() < 3 || !ParseFloat(words[2], length) || length < 0.0f) {
        reason = "a resource is its name and its length in seconds";
        return false;
    }
    // Names must be unique because "play" finds a resource by name and takes the first match.
    if (!text.mChore.GetResourceIndices(words[1].c_str()).empty()) {
        reason = "a second resource named " + words[1];
        return false;
    }
    ChoreResource* const resource = text.mChore.GetResource(text.mChore.AddResource(words[1].c_str()));
    resource->mResLength = length;
    // The length is kept in two places, which must agree: "resource walk 2.5" sets both mResLength
    // and the maximum of the "time" value to 2.5. A resource without such a control value gets
    // only mResLength.
    if (KeyframedValue<float>* const time = resource->FindControlValue<KeyframedValue<float>>(Symbol("time")))
        time->mMaxVal = length;
    for (size_t i = 3; i < words.size(); ++i) {
        int32_t priority = 0;
        // "priority" uses up two words, hence the extra step. In "resource walk 2.5 priority 3
        // disabled" it is found at i = 3, the number is taken from 4, and the loop goes on at 5
        // with "disabled". Without a valid number after it, the word ends up in the error branch.
        if (words[i] == "priority" && i + 1 < words.size() && ParseInt32(words[i + 1], priority)) {
            resource->SetPriority(priority);
            ++i;
        } else if (words[i] == "disabled") {
            resource->mbEnabled = false;
        } else {
            reason = "not a resource option (priority <n>, disabled): " + words[i];
            return false;
        }
    }
    // The resource becomes the current one only when its whole line is accepted. The set of given
    // keys belongs to a single resource, so it starts empty again and the same key may be given
    // for the next one.
    text.mpResource = resource;
    text.mGivenKeys.clear();
    return true;
}

// "embed look-at", "embed eyes", "embed inverse-kinematics" or "embed inverse-kinematics-attach": the last
// resource plays a new object of that kind (the resource's keys configure it).
bool AddEmbedded(const std::vector<std::string>& words, ChoreText& text, std::string& reason) {
    // Only the exact word "inverse-kinematics" may carry a third word, the target animation. The
    // cast to InverseKinematics below depends on this: three words can reach it only when the
    // object made is of that type.
    const bool ik = words.size() > 1 && words[1] == "inverse-kinematics";
    for (const EmbeddedName& embedded : kEmbedded)
        if ((words.size() == 2 || (ik && words.size() == 3)) && text.mpResource &&
            words[1] == embedded.mpName) {
            MetaClassDescription* const type = embedded.mpGetType();
            ChoreResource::AddEmbeddedType(type);
            // A resource holds one embedded object, so a second "embed" line is refused instead of
            // replacing the object that earlier keys were meant for.
            if (text.mpResource->GetEmbeddedObject()) {
                reason = "the resource embeds an object already";
                return false;
            }
            void* const object = text.mpResource->SetEmbeddedObject(type);
            // The target animation's name: the file stores the handle.
            if (object && words.size() == 3)
                static_cast<InverseKinematics*>(object)->mhTargetAnimation.SetObjectInfo(
                    Handle<Animation>(String(words[2].c_str())).GetHandleObjectInfo());
            return object != nullptr;
        }
    // Reached when the kind is unknown, when the number of words does not fit, or when no resource
    // came before.
    reason = "\"embed look-at|eyes|inverse-kinematics [<target.anm>]|inverse-kinematics-attach\" follows a "
             "resource";
    return false;
}

// "look-constraint <max left-right> <min left-right> <max up> <min up> [<left-right offset> <up-down
// offset>]" (degrees): one more constraint in the last resource's look-at constraints.
bool AddLookConstraint(const std::vector<std::string>& words, ChoreText& text, std::string& reason) {
    Procedural_LookAt::Constraint c;
    // The order here is the order of the words on the line, so word i goes to field i - 1. In
    // "look-constraint 60 -60 30 -20" the 60 becomes mMaxLeftRight and the -20 becomes mMinUp,
    // while both offsets keep their defaults.
    float* const fields[] = {&c.mMaxLeftRight, &c.mMinLeftRight,          &c.mMaxUp,
                             &c.mMinUp,        &c.mLeftRightFixedOffsset, &c.mUpDownFixedOffsset};
    // The word count also guards the array: seven words at most means the last index used is 5,
    // the last of the six fields. Without a resource nothing is parsed.
    bool ok = text.mpResource && (words.size() == 5 || words.size() == 7);
    for (size_t i = 1; ok && i < words.size(); ++i)
        ok = ParseFloat(words[i], *fields[i - 1]);
    if (!ok) {
        reason = "a look constraint follows a resource: four angles in degrees, then two offsets or none";
        return false;
    }
    // The constraints are one list under one key, so the list is fetched, extended and stored
    // whole. Storing only the new constraint would lose those from earlier lines.
    const Symbol key(Procedural_LookAt::kKeyConstraints);
    DCArray<Procedural_LookAt::Constraint> constraints;
    text.mpResource->mResourceProperties.GetKeyValue(key, constraints, false);
    constraints.PushBack(c);
    return text.mpResource->mResourceProperties.SetKeyValue(key, constraints);
}

// "block <start> <end> [loop] [scale <s>]" of the last resource.
bool AddBlock(const std::vector<std::string>& words, ChoreText& text, std::string& reason) {
    // "block 1 3 loop scale 0.5" gives a looping block from 1 to 3 seconds with a scale of 0.5.
    // Options left out keep the defaults of a new Block, and a block whose end equals its start is
    // accepted.
    ChoreResource::Block block;
    if (!text.mpResource || words.size() < 3 || !ParseFloat(words[1], block.mStartTime) ||
        !ParseFloat(words[2], block.mEndTime) || block.mEndTime < block.mStartTime) {
        reason = "a block follows a resource: its start and end in seconds, the end not before the start";
        return false;
    }
    for (size_t i = 3; i < words.size(); ++i) {
        if (words[i] == "loop") {
            block.mbLoopingBlock = true;
        } else if (words[i] == "scale" && i + 1 < words.size() && ParseFloat(words[i + 1], block.mScale)) {
            ++i;
        } else {
            reason = "not a block option (loop, scale <s>): " + words[i];
            return false;
        }
    }
    // Added only after every option has been read, so a rejected line leaves no half-filled block
    // in the resource.
    text.mpResource->mBlocks.PushBack(block);
    return true;
}

// Sends one line to its handler by its first word. The line must hold at least one word, since
// words[0] is read without a test. Words with a handler of their own get that handler's reason on
// failure; the others, when their word count or value does not fit, fall through all the tests to
// the general message at the end.
bool AddLine(const std::string& line, ChoreText& text, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    const std::string& word = words[0];
    if (word == "name" && words.size() == 2) {
        text.mChore.mName = words[1].c_str();
        return true;
    }
    if (word == "flags")
        return AddFlags(words, text.mChore, reason);
    // The number is parsed straight into the chore, and zero or less is refused. A refused line
    // ends the command, so the value left behind is not written.
    if (word == "length" && words.size() == 2 && ParseFloat(words[1], text.mChore.mLength) &&
        text.mChore.mLength > 0.0f) {
        text.mbLengthGiven = true;
        return true;
    }
    if (word == "render-delay" && words.size() == 2 && ParseFloat(words[1], text.mChore.mRenderDelay))
        return true;
    if (word == "resource")
        return AddResource(words, text, reason);
    if (word == "block")
        return AddBlock(words, text, reason);
    if (word == "embed")
        return AddEmbedded(words, text, reason);
    if (word == "look-constraint")
        return AddLookConstraint(words, text, reason);
    // "key <type> <key> = <value>": a key of the last resource's parameters.
    if (word == "key") {
        if (!text.mpResource) {
            reason = "a key follows a resource";
            return false;
        }
        // The rest of the raw line is passed on, not the split words, so that AddPropertyLine sees
        // the type, key and value as they were typed. mGivenKeys goes with it to carry the
        // resource's keys from line to line.
        return AddPropertyLine(TrimmedText(line.substr(word.size())), text.mpResource->mResourceProperties,
                               text.mGivenKeys, reason);
    }
    if (word == "agent" && words.size() == 2) {
        // Each agent has one row, so all its "play" and "attach" lines must follow its single
        // "agent" line, before the next agent begins.
        if (text.mChore.FindAgent(words[1].c_str()) >= 0) {
            reason = "a second row for " + words[1];
            return false;
        }
        text.mpAgent = text.mChore.GetAgent(text.mChore.AddAgent(words[1].c_str()));
        return true;
    }
    if (word == "play" && words.size() == 2 && text.mpAgent) {
        // Only resources described above this line can be found, so the order of the text matters.
        // AddResource refuses repeated names, which makes the first index the only one.
        const std::vector<int32_t> indices = text.mChore.GetResourceIndices(words[1].c_str());
        if (indices.empty()) {
            reason = "no resource named " + words[1] + " above";
            return false;
        }
        text.mpAgent->AddResource(indices.front());
        return true;
    }
    if (word == "attach" && (words.size() == 2 || words.size() == 3) && text.mpAgent) {
        // A later "attach" for the same row overwrites the agent and the node, and the node
        // becomes empty when the line names none. A "keep-world" already given stays in force.
        ChoreAgent::Attachment& attachment = text.mpAgent->mAttachment;
        attachment.mbDoAttach = true;
        attachment.mAttachTo = words[1].c_str();
        attachment.mAttachToNode = words.size() == 3 ? words[2].c_str() : "";
        return true;
    }
    // The row keeps its place in the world when it attaches, rather than taking the attachment's offset.
    if (word == "keep-world" && words.size() == 1 && text.mpAgent && text.mpAgent->mAttachment.mbDoAttach) {
        text.mpAgent->mAttachment.mbAttachPreserveWorldPos = true;
        return true;
    }
    reason = "not \"name <name>\", \"flags <flag>...\", \"length <seconds>\", \"render-delay <seconds>\", "
             "\"resource <name> <length> [options]\", \"block <start> <end> [options]\", \"embed <kind>\", "
             "\"key <type> <key> = <value>\", \"look-constraint <angles>\", \"agent <name>\", "
             "or \"play <resource>\", \"attach <agent> [<node>]\" or \"keep-world\" (after attach) after an "
             "agent";
    return false;
}

} // namespace

namespace {

// All lines are read into the chore before anything is written, so a bad line or a text without
// agents fails before the target is touched.
int WriteChoreText(const std::string& source, const std::string& bytes, const std::string& target,
                   PackToolOutput& output) {
    ChoreText text;
    if (!ForEachDescriptionLine(source, bytes, output, [&](const std::string& line, std::string& reason) {
            return AddLine(line, text, reason);
        }))
        return ePackTool_Failed;
    if (text.mChore.GetNumAgents() == 0) {
        output.mErr += source + ": no agent\n";
        return ePackTool_Failed;
    }
    // A text without a "name" line takes the target's file name as the chore's name.
    if (text.mChore.mName.empty())
        text.mChore.mName = pathname::FileName(target).c_str();
    // Has to come after the last line is read, as only then is it certain that no "length" line
    // was given.
    if (!text.mbLengthGiven)
        text.mChore.SetLength(0.0f);
    if (!WriteMetaFile(source, target, &text.mChore, GetMetaClassDescription<Chore>(), output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + "\n";
    return ePackTool_Done;
}

} // namespace

int MakeChoreFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string bytes;
    if (!ReadScriptFile(source, bytes, output))
        return ePackTool_Failed;
    // The names of handles (keys, an IK object's target animation); the chore goes before it.
    ObjCacheManager cache;
    // The ChoreText is a local of the called function, so the chore and its handles are destroyed
    // on return, on failure as well as success, before Shutdown runs on the cache. Building the
    // chore in this function would reverse that order.
    const int result = WriteChoreText(source, bytes, target, output);
    cache.Shutdown();
    return result;
}
