// cvpack's prop command: a property set written as text, one key a line, made into the engine's own
// ".prop" file through the property set's own serialisation, so what it makes is what the engine reads.
#include "tools/PackTool.h"
#include "tools/PropertyLineText.h"

#include "foundation/Color.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaHandle.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "anim/AnimOrChore.h"
#include "anim/Animation.h"
#include "anim/behave/PhonemeTable.h"
#include "anim/values/DiscreteValueTypes.h"
#include "chore/Chore.h"
#include "anim/Skeleton.h"
#include "audio/SoundData.h"
#include "object/MetaContainers.h"
#include "render/C3Texture.h"
#include "render/D3DMesh.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Text.h"
#include "lang/Font.h"
#include "foundation/Polar.h"
#include "object/MetaOperation.h"
#include "scene/nav/NavCam.h"
#include "dialog/DialogResource.h"
#include "dialog/Dlg.h"
#include "scene/nav/WalkBoxes.h"
#include "script/ScriptTypeGlue.h"
#include "tools/PackToolFiles.h"

bool AddPropertyLine(const std::string& line, PropertySet& set, std::set<uint64_t>& given,
                     std::string& reason) {
    const size_t space = line.find_first_of(" \t");
    const size_t equals = line.find('=');
    if (space == std::string::npos || equals == std::string::npos || equals < space) {
        reason = "not \"<type> <key> = <value>\"";
        return false;
    }
    const std::string type = line.substr(0, space);
    const std::string key = TrimmedText(line.substr(space, equals - space));
    const std::string value = TrimmedText(line.substr(equals + 1));
    if (key.empty()) {
        reason = "no key";
        return false;
    }
    const Symbol name(String(key.c_str()));
    if (!given.insert(name.GetCRC()).second) {
        reason = "the key \"" + key + "\" is given twice";
        return false;
    }
    if (type == "string")
        return set.SetKeyValue(name, String(value.c_str()));
    if (type == "bool") {
        if (value != "true" && value != "false") {
            reason = "not true or false: " + value;
            return false;
        }
        return set.SetKeyValue(name, value == "true");
    }
    if (type == "int") {
        int32_t number = 0;
        if (!ParseInt32(value, number)) {
            reason = "not a 32-bit whole number: " + value;
            return false;
        }
        return set.SetKeyValue(name, number);
    }
    if (type == "float") {
        float number = 0.0f;
        if (!ParseFloat(value, number)) {
            reason = "not a finite number: " + value;
            return false;
        }
        return set.SetKeyValue(name, number);
    }
    if (type == "vector2") {
        float xy[2] = {};
        if (!ParseFloats(value, xy, 2)) {
            reason = "not two finite numbers (x y): " + value;
            return false;
        }
        return set.SetKeyValue(name, Vector2(xy[0], xy[1]));
    }
    if (type == "vector3") {
        float xyz[3] = {};
        if (!ParseFloats(value, xyz, 3)) {
            reason = "not three finite numbers (x y z): " + value;
            return false;
        }
        return set.SetKeyValue(name, Vector3(xyz[0], xyz[1], xyz[2]));
    }
    if (type == "quaternion") {
        float xyzw[4] = {};
        if (!ParseFloats(value, xyzw, 4)) {
            reason = "not four finite numbers (x y z w): " + value;
            return false;
        }
        return set.SetKeyValue(name, Quaternion(xyzw[0], xyzw[1], xyzw[2], xyzw[3]));
    }
    if (type == "polar") {
        float polar[3] = {};
        if (!ParseFloats(value, polar, 3)) {
            reason = "not three finite numbers (r theta phi): " + value;
            return false;
        }
        return set.SetKeyValue(name, Polar(polar[0], polar[1], polar[2]));
    }
    if (type == "navmode") {
        NavCam::EnumMode mode;
        String text(value.c_str());
        if (RunMetaOperation(&mode, GetMetaClassDescription<NavCam::EnumMode>(), nullptr, eMetaOp_FromString,
                             &text) != eMetaOp_Succeed) {
            reason = "not a navigation camera mode: " + value;
            return false;
        }
        return set.SetKeyValue(name, mode);
    }
    if (type == "symbol")
        return set.SetKeyValue(name, Symbol(String(value.c_str())));
    if (type == "color") {
        float rgba[4] = {};
        if (!ParseFloats(value, rgba, 4)) {
            reason = "not four finite numbers (red green blue alpha): " + value;
            return false;
        }
        return set.SetKeyValue(name, Color(rgba[0], rgba[1], rgba[2], rgba[3]));
    }
    if (type == "mesh") {
        // A mesh handle by name, bound through the object cache the command keeps.
        const Handle<D3DMesh> mesh =
            value.empty() ? Handle<D3DMesh>() : Handle<D3DMesh>(String(value.c_str()));
        if (mesh.IsEmpty()) {
            reason = "no mesh name";
            return false;
        }
        return set.SetKeyValue(name, mesh);
    }
    if (type == "skeleton") {
        // A skeleton handle by name ("Skeleton File"), bound as the mesh handles are.
        if (value.empty()) {
            reason = "no skeleton name";
            return false;
        }
        return set.SetKeyValue(name, Handle<Skeleton>(String(value.c_str())));
    }
    if (type == "alphamode") {
        // A texture's blending: -1 (the mesh's own) or one of the ten modes from 0 (opaque) to 9.
        int32_t mode = 0;
        if (!ParseInt32(value, mode) || mode < eBlendModeDefault || mode > eBlendModeAlphaSubtract) {
            reason = "not an alpha mode from -1 to 9: " + value;
            return false;
        }
        return set.SetKeyValue(name, BlendMode{mode});
    }
    if (type == "font") {
        // A font handle by name, bound as the mesh handles are.
        if (value.empty()) {
            reason = "no font name";
            return false;
        }
        return set.SetKeyValue(name, Handle<Font>(String(value.c_str())));
    }
    if (type == "texture") {
        // A texture handle by name (a cursor's "Cursor Texture"), bound as the mesh handles are.
        if (value.empty()) {
            reason = "no texture name";
            return false;
        }
        return set.SetKeyValue(name, Handle<C3Texture>(String(value.c_str())));
    }
    if (type == "props") {
        // A property-set handle by name (a rollover's "Rollover Cursor Props", the look a cursor takes).
        if (value.empty()) {
            reason = "no property set name";
            return false;
        }
        return set.SetKeyValue(name, Handle<PropertySet>(String(value.c_str())));
    }
    if (type == "walkboxes") {
        // A walk-box handle by name ("Walk Boxes" of a scene agent), bound as the mesh handles are.
        if (value.empty()) {
            reason = "no walk-box name";
            return false;
        }
        return set.SetKeyValue(name, Handle<WalkBoxes>(String(value.c_str())));
    }
    if (type == "phonemes") {
        // A phoneme-table handle by name ("Phoneme Table" of the lip-sync modules); empty for none.
        return set.SetKeyValue(name, value.empty() ? Handle<PhonemeTable>()
                                                   : Handle<PhonemeTable>(String(value.c_str())));
    }
    if (type == "phoneme") {
        // A phoneme key in its text form: the phoneme, then fade-in, hold, fade-out and target.
        PhonemeKey key;
        if (!key.FromString(value.c_str())) {
            reason = "no phoneme: " + value;
            return false;
        }
        return set.SetKeyValue(name, key);
    }
    if (type == "dialog") {
        // A legacy dialog resource handle by name, bound as the mesh handles are.
        if (value.empty()) {
            reason = "no dialog resource name";
            return false;
        }
        return set.SetKeyValue(name, Handle<DialogResource>(String(value.c_str())));
    }
    if (type == "dlg") {
        // A Dlg resource handle by name (a text object's "Text Dialog 2.0 File"), bound as the mesh
        // handles are.
        if (value.empty()) {
            reason = "no Dlg resource name";
            return false;
        }
        return set.SetKeyValue(name, Handle<Dlg>(String(value.c_str())));
    }
    if (type == "alignment") {
        // A text alignment by its name ("Centered", "Top" ...).
        TextAlignmentType alignment;
        alignment.mAlignmentType = -1;
        String text(value.c_str());
        RunMetaOperation(&alignment, GetMetaClassDescription<TextAlignmentType>(), nullptr,
                         eMetaOp_FromString, &text);
        if (alignment.mAlignmentType < 0) {
            reason = "no text alignment: " + value;
            return false;
        }
        return set.SetKeyValue(name, alignment);
    }
    if (type == "anim") {
        // What an agent plays: an animation, or a chore by its ".chore" name.
        if (value.empty()) {
            reason = "no animation or chore name";
            return false;
        }
        // Both resource types described, so that the name binds with its own.
        GetMetaClassDescription<Animation>();
        GetMetaClassDescription<Chore>();
        AnimOrChore played;
        played.SetName(String(value.c_str()));
        return set.SetKeyValue(name, played);
    }
    if (type == "sounds" || type == "strings") {
        // A list of names apart by blanks: sound handles bound as the mesh handles are, or plain texts.
        const std::vector<std::string> words = LineWords(value);
        if (type == "strings") {
            DCArray<String> texts;
            for (const std::string& word : words)
                texts.PushBack(String(word.c_str()));
            return set.SetKeyValue(name, texts);
        }
        DCArray<Handle<SoundData>> sounds;
        for (const std::string& word : words)
            sounds.PushBack(Handle<SoundData>(String(word.c_str())));
        return set.SetKeyValue(name, sounds);
    }
    reason =
        "unknown type \"" + type +
        "\" (string, bool, int, float, vector2, vector3, quaternion, polar, navmode, symbol, color, mesh, "
        "alphamode, font, dialog, walkboxes, props, alignment, anim, sounds or strings)";
    return false;
}

int MakePropertyFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    RegisterMetaClassDescriptions();
    // The names of mesh keys; the set goes before it.
    ObjCacheManager cache;
    int result = ePackTool_Failed;
    {
        PropertySet set;
        std::set<uint64_t> given;
        if (ForEachDescriptionLine(source, text, output,
                                   [&](const std::string& line, std::string& reason) {
                                       return AddPropertyLine(line, set, given, reason);
                                   }) &&
            WriteMetaFile(source, target, &set, GetMetaClassDescription<PropertySet>(), output)) {
            output.mOut += source + " -> " + target + "\n";
            result = ePackTool_Done;
        }
    }
    cache.Shutdown();
    return result;
}
