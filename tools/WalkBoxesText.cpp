// "cvpack wbox": walk boxes (".wbox") from their text description, written by the engine's own serialiser.
// One record a line, vertices counted from 0 in the order given:
//   vert <x> <y> <z>
//   tri <a> <b> <c> [disabled]
//   quad <a> <b> <c> <d>            (stored as a quad; the engine makes (a, b, c) and (d, c, b) of it)
//   name <name>                     (the target's file name when left out)
#include "filesys/PathName.h"
#include "scene/nav/WalkBoxes.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"
#include "tools/ResourceFromText.h"

#include <string>
#include <vector>

namespace {

constexpr const char* kDisabledWord = "disabled";

// Vertex indices as given; whether they name vertices is checked once the whole text is read.
bool ParseIndices(const std::vector<std::string>& words, int32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!ParseInt32(words[i + 1], out[i]) || out[i] < 0)
            return false;
    return true;
}

bool AddWalkBoxesLine(const std::string& line, WalkBoxes& described, std::string& reason) {
    const std::vector<std::string> words = LineWords(line);
    const std::string& kind = words[0];
    if (kind == "name" && words.size() == 2) {
        described.mName = String(words[1].c_str());
        return true;
    }
    if (kind == "vert" && words.size() == 4) {
        float xyz[3] = {};
        if (!ParseFloats(words[1] + " " + words[2] + " " + words[3], xyz, 3)) {
            reason = "not three finite numbers for the vertex";
            return false;
        }
        described.AddVert(xyz[0], xyz[1], xyz[2], true);
        return true;
    }
    if (kind == "tri" && (words.size() == 4 || (words.size() == 5 && words[4] == kDisabledWord))) {
        WalkBoxes::Tri tri;
        if (!ParseIndices(words, tri.mVerts.mData, 3)) {
            reason = "not three vertex numbers from 0";
            return false;
        }
        if (words.size() == 5)
            tri.mFlags.mFlags |= WalkBoxes::kTriDisabled;
        described.mTris.PushBack(tri);
        return true;
    }
    if (kind == "quad" && words.size() == 5) {
        WalkBoxes::Quad quad;
        if (!ParseIndices(words, quad.mVerts.mData, 4)) {
            reason = "not four vertex numbers from 0";
            return false;
        }
        described.mQuads.PushBack(quad);
        return true;
    }
    reason = "not \"vert <x> <y> <z>\", \"tri <a> <b> <c> [disabled]\", \"quad <a> <b> <c> <d>\" or \"name "
             "<name>\"";
    return false;
}

// The file holds the derived data of its own triangles as the engine would make it; the engine rebuilds
// it on loading all the same.
bool BuildWalkBoxes(const WalkBoxes& described, WalkBoxes& walkBoxes, std::string& reason) {
    if (described.mTris.IsEmpty() && described.mQuads.IsEmpty()) {
        reason = "no triangles or quads";
        return false;
    }
    const int verts = described.mVerts.GetSize();
    const auto given = [verts](const int32_t* indices, int count) {
        for (int i = 0; i < count; ++i)
            if (indices[i] >= verts)
                return false;
        return true;
    };
    for (int t = 0; t < described.mTris.GetSize(); ++t)
        if (!given(described.mTris[t].mVerts.mData, 3)) {
            reason = "triangle " + std::to_string(t) + " names a vertex past the " + std::to_string(verts) +
                     " given";
            return false;
        }
    for (int q = 0; q < described.mQuads.GetSize(); ++q)
        if (!given(described.mQuads[q].mVerts.mData, 4)) {
            reason =
                "quad " + std::to_string(q) + " names a vertex past the " + std::to_string(verts) + " given";
            return false;
        }
    walkBoxes = described;
    walkBoxes.BuildAdjacency();
    return true;
}

} // namespace

int MakeWalkBoxesFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    WalkBoxes described;
    described.mName = pathname::FileName(target).c_str();
    return MakeResourceFromText<WalkBoxes>(source, target, output, described, AddWalkBoxesLine,
                                           BuildWalkBoxes);
}
