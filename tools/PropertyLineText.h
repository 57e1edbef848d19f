// The text form of one property key, shared by cvpack's commands that make property sets: a line
// "<type> <key> = <value>".
#pragma once
#include <cstdint>
#include <set>
#include <string>

class PropertySet;

// Sets the key of the line in the set. Types: string, bool (true or false), int (32-bit), float, vector2
// "<x> <y>", vector3 "<x> <y> <z>", quaternion "<x> <y> <z> <w>", polar "<r> <theta> <phi>", navmode
// "<name>" (a navigation camera mode: eNone, eLookAt, eOrbit, ...), symbol, color "<red> <green> <blue>
// <alpha>", mesh "<name.d3dmesh>" (a mesh handle, bound through the object cache the command keeps),
// font "<name.font>" (a font handle, bound the same way), texture "<name.d3dtx>" (a texture handle, the
// same), skeleton "<name.skl>" (the same), dialog
// "<name.dlg>" (a legacy dialog resource handle, the same), dlg "<name.dlog>" (a Dlg resource handle,
// the same), walkboxes "<name.wbox>" (a walk-box handle, the
// same), phonemes "<name.ptable>" (a phoneme-table handle, the same; empty for none), phoneme "<phoneme>
// [<fade-in> [<hold> [<fade-out> [<target>]]]]" (a phoneme key), alignment "<name>" (a text alignment:
// None, Left Justified, Centered, Right Justified, Top, Middle or Bottom), anim "<name.anm or name.chore>"
// (what an agent plays), sounds "<a.wav> <b.wav> ..." (sound handles, bound as the meshes are) and strings
// "<a> <b> ..." (texts without blanks); numbers finite. `given` holds the
// keys the text gave before (by Symbol): a key given twice is refused. False with the reason.
bool AddPropertyLine(const std::string& line, PropertySet& set, std::set<uint64_t>& given,
                     std::string& reason);
