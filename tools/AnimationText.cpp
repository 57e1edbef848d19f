// cvpack's anm command: an animation described as text (its length, keyframed tracks with their keys and
// constant values), written as the engine's ".anm" file through the animation's own serialisation.
#include <memory>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/values/DiscreteValueTypes.h"
#include "anim/values/KeyframedValue.h"
#include "anim/values/SingleValue.h"
#include "foundation/Color.h"
#include "foundation/Transform.h"
#include "tools/CompressedTrackText.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

namespace {

// What a track or constant holds, and how many numbers give one value.
enum class ValueType { eFloat, eVector3, eQuaternion, eColor, eTransform, ePhoneme };
// Ties a type word of the text form to the type it selects and to the length of one value. AddLine
// uses the number count to parse constants and plain keys, and to find where the options of a
// "single" line begin.
struct TypeName {
    const char* mpName;
    ValueType mType;
    size_t mNumbers;
};
// A new entry also needs a case in NewTrack, AddKey and NewConstant, which each switch on the
// type. Its number count must not exceed kMaxNumbers, because the parse buffers in AddLine are
// sized by that constant.
constexpr TypeName kTypes[] = {{"float", ValueType::eFloat, 1},
                               {"vector3", ValueType::eVector3, 3},
                               {"quaternion", ValueType::eQuaternion, 4},
                               {"color", ValueType::eColor, 4},
                               // rotation x y z w, then translation x y z
                               {"transform", ValueType::eTransform, 7},
                               // a track only: each key is its time and a phoneme key's text
                               {"phoneme", ValueType::ePhoneme, 0}};
// The most numbers one value takes.
constexpr size_t kMaxNumbers = 7;

// Reads exactly seven floats, so v must point at a full transform: v[0] to v[3] are the rotation
// and v[4] to v[6] the translation. For a key this is the buffer after its time.
Transform TransformFrom(const float* v) {
    return Transform(Quaternion(v[0], v[1], v[2], v[3]), Vector3(v[4], v[5], v[6]));
}

// The state carried from one line to the next. At most one of mpTrack and mpCompressed is set,
// since each line that starts a value clears the other pointer, and a constant clears both. A
// "key" line therefore has one possible destination or none.
struct AnimationText {
    Animation mAnimation;
    // The keyframed track the following "key" lines go to, and its type.
    AnimationValueInterfaceBase* mpTrack = nullptr;
    // Points into kTypes, so it stays valid for the whole run. It is only read while mpTrack is
    // set.
    const TypeName* mpTrackType = nullptr;
    // The compressed track the following "key" lines go to instead.
    CompressedTrackText* mpCompressed = nullptr;
};

// The match is exact and case-sensitive, so "Float" finds nothing. Null means an unknown word,
// which the callers turn into their own message.
const TypeName* FindType(const std::string& word) {
    for (const TypeName& type : kTypes)
        if (word == type.mpName)
            return &type;
    return nullptr;
}

// The concrete class chosen here for a type is the one AddKey and the phoneme branch of AddLine
// cast back to, so these places must change together.
AnimationValueInterfaceBase* NewTrack(ValueType type) {
    switch (type) {
    case ValueType::eFloat:
        return new KeyframedValue<float>;
    case ValueType::eVector3:
        return new KeyframedValue<Vector3>;
    case ValueType::eQuaternion:
        return new KeyframedValue<Quaternion>;
    case ValueType::eColor:
        return new KeyframedValue<Color>;
    case ValueType::eTransform:
        return new KeyframedValue<Transform>;
    case ValueType::ePhoneme:
        return new KeyframedValue<PhonemeKey>;
    }
    return nullptr;
}

// The casts are unchecked: type has to be the one the track was created with, which is why AddLine
// stores mpTrackType beside mpTrack. v holds the value only, without the time, and must have as
// many floats as kTypes gives for the type.
void AddKey(AnimationValueInterfaceBase& track, ValueType type, float time, const float* v) {
    switch (type) {
    case ValueType::eFloat:
        static_cast<KeyframedValue<float>&>(track).AddSample(time, v[0], eTangentKnot);
        break;
    case ValueType::eVector3:
        static_cast<KeyframedValue<Vector3>&>(track).AddSample(time, Vector3(v[0], v[1], v[2]), eTangentKnot);
        break;
    case ValueType::eQuaternion:
        static_cast<KeyframedValue<Quaternion>&>(track).AddSample(time, Quaternion(v[0], v[1], v[2], v[3]),
                                                                  eTangentKnot);
        break;
    case ValueType::eColor:
        static_cast<KeyframedValue<Color>&>(track).AddSample(time, Color(v[0], v[1], v[2], v[3]),
                                                             eTangentKnot);
        break;
    case ValueType::eTransform:
        static_cast<KeyframedValue<Transform>&>(track).AddSample(time, TransformFrom(v), eTangentKnot);
        break;
    case ValueType::ePhoneme:
        // Keys of their own form (see the "key" line).
        break;
    }
}

// Builds an unnamed constant from the parsed numbers; AddLine names it and adds it to the
// animation. The result is null for a phoneme, so that type has to be turned away before the call.
AnimationValueInterfaceBase* NewConstant(ValueType type, const float* v) {
    switch (type) {
    case ValueType::eFloat: {
        auto* const value = new SingleValue<float>;
        value->mValue = v[0];
        return value;
    }
    case ValueType::eVector3: {
        auto* const value = new SingleValue<Vector3>;
        value->mValue = Vector3(v[0], v[1], v[2]);
        return value;
    }
    case ValueType::eQuaternion: {
        auto* const value = new SingleValue<Quaternion>;
        value->mValue = Quaternion(v[0], v[1], v[2], v[3]);
        return value;
    }
    case ValueType::eColor: {
        auto* const value = new SingleValue<Color>;
        value->mValue = Color(v[0], v[1], v[2], v[3]);
        return value;
    }
    case ValueType::eTransform: {
        auto* const value = new SingleValue<Transform>;
        value->mValue = TransformFrom(v);
        return value;
    }
    case ValueType::ePhoneme:
        break;
    }
    return nullptr;
}

// The words after a value's type and name: "bone" (a skeleton node, its translation stored relative to
// the bone's length, as the pose's compound value takes bone values), "node" (the agent's own node),
// "additive".
bool ApplyOptions(const std::vector<std::string>& words, size_t from, ValueType type,
                  AnimationValueInterfaceBase& value, std::string& reason) {
    // Starts at the first word after the name, or after the numbers of a constant. With no words
    // left the loop does not run and the line is accepted without options.
    for (size_t i = from; i < words.size(); ++i) {
        // The skeleton and the agent's node mix transforms only: another type would never be played.
        if ((words[i] == "bone" || words[i] == "node") && type != ValueType::eTransform) {
            reason = "a " + words[i] + " value is a transform";
            return false;
        }
        if (words[i] == "bone") {
            value.SetFlagsTopByte(eValueKind_SkeletonNode);
            value.mFlags |= eValueNameNotCollected;
        } else if (words[i] == "node") {
            value.SetFlagsTopByte(eValueKind_AbsoluteNode);
        } else if (words[i] == "additive") {
            // Or-ed into the flags so that it can stand beside "bone" or "node", and unlike them
            // it is accepted for every type.
            value.mFlags |= eValueAdditive;
        } else {
            reason = "not an option (bone, node, additive): " + words[i];
            return false;
        }
    }
    return true;
}

// Handles one line, choosing the branch by its first word and the number of words. False means the
// line was refused, with the cause in reason. Lines depend on order: a "key" line belongs to the
// track started most recently before it.
bool AddLine(const std::string& line, AnimationText& text, std::string& reason) {
    std::vector<std::string> words;
    if (!QuotedWords(line, words)) {
        reason = "a quote is left open";
        return false;
    }
    const std::string& word = words[0];
    // Zero is a valid length. A negative or unreadable one fails this condition, matches no later
    // branch and ends at the general message at the bottom.
    if (word == "length" && words.size() == 2 && ParseFloat(words[1], text.mAnimation.mLength) &&
        text.mAnimation.mLength >= 0.0f)
        return true;
    if (word == "name" && words.size() == 2) {
        text.mAnimation.mName = Symbol(words[1].c_str());
        return true;
    }
    if ((word == "track" || word == "single") && words.size() >= 3) {
        const TypeName* const type = FindType(words[1]);
        if (!type) {
            reason = "not a value type (float, vector3, quaternion, color, transform): " + words[1];
            return false;
        }
        // NewConstant has no phoneme form and would return null, which is dereferenced below when
        // the name is set.
        if (word == "single" && type->mType == ValueType::ePhoneme) {
            reason = "a phoneme value is a track";
            return false;
        }
        AnimationValueInterfaceBase* value = nullptr;
        size_t options = 3;
        if (word == "track") {
            value = NewTrack(type->mType);
            text.mpTrack = value;
            text.mpTrackType = type;
            text.mpCompressed = nullptr;
        } else {
            float v[kMaxNumbers] = {};
            std::string numbers;
            // Collects only as many words as the type needs, stopping early on a short line so
            // that ParseFloats then refuses it. For "single vector3 pos 1 2 3 additive" it gathers
            // words 3 to 5 as "1 2 3 ".
            for (size_t i = 0; i < type->mNumbers && 3 + i < words.size(); ++i)
                numbers += words[3 + i] + " ";
            if (!ParseFloats(numbers, v, type->mNumbers)) {
                reason = std::string("a constant ") + type->mpName + " needs " +
                         std::to_string(type->mNumbers) + " numbers after its name";
                return false;
            }
            value = NewConstant(type->mType, v);
            // Moves the options past the numbers: for a vector3 constant 3 + 3 = 6, so words[6] is
            // the first option. A track keeps 3, as its values come on later lines.
            options += type->mNumbers;
            text.mpTrack = nullptr;
            text.mpCompressed = nullptr;
        }
        value->mName = Symbol(words[2].c_str());
        text.mAnimation.AddValue(value);
        return ApplyOptions(words, options, type->mType, *value, reason);
    }
    if ((word == "compressed" || word == "stream") && words.size() >= 3) {
        const TypeName* const type = FindType(words[1]);
        // An unknown type word and a type that the chosen form does not support both end as null
        // here, so one check covers them. Past that check type is not null either, which the
        // ApplyOptions call relies on.
        CompressedTrackText* const track =
            type ? NewCompressedTrackText(word == "compressed" ? CompressedTrackForm::eKeys
                                                               : CompressedTrackForm::eStream,
                                          words[1])
                 : nullptr;
        if (!track) {
            reason = word == "compressed"
                         ? "compressed keys are float, vector3, quaternion, color or transform: "
                         : "a stream is vector3, quaternion or transform: ";
            reason += words[1];
            return false;
        }
        track->mName = Symbol(words[2].c_str());
        text.mAnimation.AddValue(track);
        text.mpTrack = nullptr;
        text.mpCompressed = track;
        return ApplyOptions(words, 3, type->mType, *track, reason);
    }
    if (word == "key" && text.mpCompressed) {
        // An optional last word names the key's mode (knot without it).
        int32_t mode = words.size() > 1 ? CompressedKeyModeFromWord(words.back()) : 0;
        // Drops the three letters of "key" and works on the raw text, because the numbers are
        // parsed together as one string.
        std::string numbers = TrimmedText(line.substr(3));
        // A mode of 0 is taken as "the last word is not a mode", so that word stays among the
        // numbers. For "key 0.5 1 2 3 smooth" the six letters of "smooth" are cut off, leaving
        // "0.5 1 2 3".
        if (mode != 0)
            numbers = TrimmedText(numbers.substr(0, numbers.size() - words.back().size()));
        else
            mode = eTangentKnot;
        // One slot for the time, then the value, which is passed on as v + 1. The count comes from
        // the track itself and must stay within kMaxNumbers.
        float v[1 + kMaxNumbers] = {};
        const size_t count = text.mpCompressed->GetNumbersPerKey();
        if (!ParseFloats(numbers, v, 1 + count)) {
            reason = "a key is its time, " + std::to_string(count) +
                     " numbers and optionally stepped, knot, "
                     "smooth or flat";
            return false;
        }
        text.mpCompressed->AddKey(v[0], v + 1, mode);
        return true;
    }
    if (word == "key" && text.mpTrack && text.mpTrackType->mType == ValueType::ePhoneme) {
        // A lip-sync track's key: its time, then the phoneme key's text form.
        float time = 0.0f;
        PhonemeKey key;
        // The word count is tested first, so words[1] exists when it is read. The phoneme text is
        // what remains after the time: "key 0.25 AA 1" becomes "0.25 AA 1", then loses four
        // characters and is trimmed to "AA 1".
        if (words.size() < 3 || !ParseFloat(words[1], time) ||
            !key.FromString(TrimmedText(TrimmedText(line.substr(3)).substr(words[1].size())).c_str())) {
            reason = "a phoneme key is its time, the phoneme and up to four numbers";
            return false;
        }
        // Phoneme keys are added as stepped, while the keys of the other plain tracks are added as
        // knots.
        static_cast<KeyframedValue<PhonemeKey>&>(*text.mpTrack).AddSample(time, key, eTangentStepped);
        return true;
    }
    // Phoneme tracks have already returned above, so mNumbers is never 0 here. A transform key
    // parses 1 + 7 = 8 numbers, which fills the buffer exactly.
    if (word == "key" && text.mpTrack) {
        float v[1 + kMaxNumbers] = {};
        if (!ParseFloats(TrimmedText(line.substr(3)), v, 1 + text.mpTrackType->mNumbers)) {
            reason = "a key is its time and " + std::to_string(text.mpTrackType->mNumbers) + " numbers";
            return false;
        }
        AddKey(*text.mpTrack, text.mpTrackType->mType, v[0], v + 1);
        return true;
    }
    // Reached by an unknown first word, by a known one with the wrong number of words, and by a
    // "key" with no open track, for example straight after a "single" line.
    reason = "not \"length <seconds>\", \"name <name>\", \"track <type> <name> [options]\", \"key <time> "
             "<numbers>\" after a track, \"compressed <type> <name> [options]\", \"stream <type> <name> "
             "[options]\" or "
             "\"single <type> <name> <numbers> [options]\"";
    return false;
}

} // namespace

int MakeAnimationFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    AnimationText animation;
    // The same AnimationText is captured by reference for every line, which is how a "key" line
    // finds the track an earlier line opened.
    if (!ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
            return AddLine(line, animation, reason);
        }))
        return ePackTool_Failed;
    // A text that gives only a name or a length parses without error, so the empty animation is
    // refused here, before anything is written to the target.
    if (animation.mAnimation.GetValueCount() == 0) {
        output.mErr += source + ": no track or constant\n";
        return ePackTool_Failed;
    }
    if (!WriteMetaFile(source, target, &animation.mAnimation, GetMetaClassDescription<Animation>(), output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + "\n";
    return ePackTool_Done;
}
