// The type descriptions of the ".wbox" resource: "WalkBoxes" with its serialise (the members, then the
// quads turned into triangles and the derivation) and set-object-name operations, and its records.
#include <utility>

#include "foundation/Console.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "scene/nav/WalkBoxes.h"

namespace {

using Desc = MetaClassDescription;
using Member = MetaMemberDescription;
using Tri = WalkBoxes::Tri;
using Edge = WalkBoxes::Edge;
using Vert = WalkBoxes::Vert;
using Quad = WalkBoxes::Quad;

// Reading goes into a resource of its own, which replaces the object only once it is whole and its
// indices are sound: a damaged file leaves nothing half-read (and the arrays' reads, which append, never
// meet earlier contents). A loaded resource is named after its stream and holds no quads.
int ReadWalkBoxes(WalkBoxes& walkBoxes, Desc* desc, Member* member, MetaStream& stream) {
    // The line count before the read lets the failure branch ask whether an error has been
    // reported since. CheckIndices reports its own refusal, so the general message below appears
    // only when nothing more exact has.
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    const std::string& file = stream.GetFileName();
    WalkBoxes read;
    const int result = DefaultMetaOperation_Serialize(&read, desc, member, &stream);
    // CheckIndices comes last, so it runs only on members that were read in full. It has to pass
    // before the two steps below, which use the vertex indices unchecked: with 10 vertices, 9
    // passes while 10 or -1 is refused.
    if (result == eMetaOp_Fail || stream.HasError() || !read.CheckIndices(file.c_str())) {
        stream.SetError();
        if (ConsoleBase::Get().CountErrorsSince(mark) == 0)
            ConsoleLine(eConsoleError, kNavigationChannel)
                << "could not read the walk boxes " << file << ": it ends early or is damaged";
        return eMetaOp_Fail;
    }
    // Quads go first because the derivation looks at mTris alone. A file with 4 triangles and 3
    // quads ends with 4 + 3 * 2 = 10 triangles, the new ones at indices 4 to 9.
    read.ConvertQuads();
    // This replaces the name read from the stream's members.
    read.mName = String(file.c_str());
    // The normals pool is rebuilt from empty, and the triangles' indices into it and their
    // mEdgeDest are written anew. That is why CheckIndices need not cover the stored values of
    // these.
    read.BuildAdjacency();
    walkBoxes = std::move(read);
    ConsoleLine(eConsoleInfo, kNavigationChannel)
        << "walk boxes " << file << ": " << walkBoxes.GetTriCount() << " triangles over "
        << walkBoxes.mVerts.GetSize() << " vertices";
    return result;
}

// Writing stores the quads as they are; the resource in memory then holds them as triangles, as a
// loaded one would.
int WriteWalkBoxes(WalkBoxes& walkBoxes, Desc* desc, Member* member, MetaStream& stream) {
    // The members are written before the conversion, since ConvertQuads empties mQuads and the
    // stream would otherwise get triangles in their place.
    const int result = DefaultMetaOperation_Serialize(&walkBoxes, desc, member, &stream);
    // A refusal returns before the object is changed, so it keeps its quads. CheckIndices has
    // already written the console line.
    if (!walkBoxes.CheckIndices(stream.GetFileName().c_str())) {
        stream.SetError();
        return eMetaOp_Fail;
    }
    walkBoxes.ConvertQuads();
    walkBoxes.BuildAdjacency();
    return result;
}

// Here obj is the WalkBoxes and userData the MetaStream, whose direction picks the reader or the
// writer. A null for either one fails the operation.
int WalkBoxesSerialize(void* obj, Desc* desc, Member* member, void* userData) {
    if (!obj || !userData)
        return eMetaOp_Fail;
    WalkBoxes& walkBoxes = *static_cast<WalkBoxes*>(obj);
    MetaStream& stream = *static_cast<MetaStream*>(userData);
    return stream.IsRead() ? ReadWalkBoxes(walkBoxes, desc, member, stream)
                           : WriteWalkBoxes(walkBoxes, desc, member, stream);
}

// With a null argument the name stays as it was, and the operation still succeeds.
int WalkBoxesSetObjectName(void* obj, Desc*, Member*, void* userData) {
    if (obj && userData)
        static_cast<WalkBoxes*>(obj)->mName = *static_cast<const String*>(userData);
    return eMetaOp_Succeed;
}

} // namespace

// Leaving the flags out loses nothing: BuildAdjacency clears and sets kEdgeShared on each edge
// from the triangles' vertex indices.
template <> struct MetaTypeTable<Edge> {
    static constexpr const char* kName = "struct WalkBoxes::Edge";
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaPlainValueFunctions<Edge>::kTable;
    // The edge's flags are runtime state: not described, never stored.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Edge::mV1>("mV1"),
        MetaMember<&Edge::mV2>("mV2"),
        MetaMember<&Edge::mEdgeDest>("mEdgeDest"),
        MetaMember<&Edge::mEdgeDestEdge>("mEdgeDestEdge"),
        MetaMember<&Edge::mEdgeDir>("mEdgeDir"),
        MetaMember<&Edge::mMaxRadius>("mMaxRadius"),
    };
};

// The stored mFlags carry kTriDisabled through a save and load, as the derivation changes only the
// degenerate bit. mQuadBuddy also stays as read, while mNormal, mMaxRadius and the corner insets
// are overwritten.
template <> struct MetaTypeTable<Tri> {
    static constexpr const char* kName = "struct WalkBoxes::Tri";
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaPlainValueFunctions<Tri>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Tri::mFlags>("mFlags"),
        MetaMember<&Tri::mNormal>("mNormal"),
        MetaMember<&Tri::mQuadBuddy>("mQuadBuddy"),
        MetaMember<&Tri::mMaxRadius>("mMaxRadius"),
        MetaMember<&Tri::mVerts>("mVerts"),
        MetaMember<&Tri::mEdgeInfo>("mEdgeInfo"),
        MetaMember<&Tri::mVertOffsets>("mVertOffsets"),
        MetaMember<&Tri::mVertScales>("mVertScales"),
    };
};

template <> struct MetaTypeTable<Vert> {
    static constexpr const char* kName = "struct WalkBoxes::Vert";
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaPlainValueFunctions<Vert>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Vert::mFlags>("mFlags"),
        MetaMember<&Vert::mPos>("mPos"),
    };
};

// The corners run in strip order, not around the outline: vertices 0, 1, 2, 3 become the triangles
// (0, 1, 2) and (3, 2, 1), which share the diagonal 1-2.
template <> struct MetaTypeTable<Quad> {
    static constexpr const char* kName = "struct WalkBoxes::Quad";
    static constexpr const MetaObjectFunctionTable* kFunctions = &MetaPlainValueFunctions<Quad>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&Quad::mVerts>("mVerts"),
    };
};

// The serialise entry ties loading to the conversion and the derivation; the members alone would
// leave quads unconverted and the shared-edge flags unset.
template <> struct MetaTypeTable<WalkBoxes> {
    static constexpr const char* kName = "class WalkBoxes";
    static constexpr const char* kExtension = WalkBoxes::kExtension;
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Serialize, WalkBoxesSerialize},
        {eMetaOp_SetObjectName, WalkBoxesSetObjectName},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&WalkBoxes::mName>("mName"),
        MetaMember<&WalkBoxes::mTris>("mTris"),
        MetaMember<&WalkBoxes::mVerts>("mVerts"),
        MetaMember<&WalkBoxes::mNormals>("mNormals"),
        MetaMember<&WalkBoxes::mQuads>("mQuads").With(eMemberFlag_Tagged),
    };
};

// These definitions stay below the tables, because a template specialisation must be declared
// before the first use that would instantiate it.
template <> MetaClassDescription* GetMetaClassDescription<Edge>() {
    return MetaClassDescriptionFromTable<Edge>();
}
template <> MetaClassDescription* GetMetaClassDescription<Tri>() {
    return MetaClassDescriptionFromTable<Tri>();
}
template <> MetaClassDescription* GetMetaClassDescription<Vert>() {
    return MetaClassDescriptionFromTable<Vert>();
}
template <> MetaClassDescription* GetMetaClassDescription<Quad>() {
    return MetaClassDescriptionFromTable<Quad>();
}
template <> MetaClassDescription* GetMetaClassDescription<WalkBoxes>() {
    return MetaClassDescriptionFromTable<WalkBoxes>();
}
