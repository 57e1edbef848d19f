// Prefetch hints of mesh draws. Once many agents are posed, the data of each agent's draw has left the
// cache by the time it draws, and each draw waits on its misses one after another. A scene draws its
// objects in the same order frame after frame, so each draw notes where it found its data as the
// frame's next entry of a journal, and brings in what the entry after its own found last frame: the next
// draw's data arrives while this one works. Those lines (some ninety) go out a few at a time over the
// draw's steps: in one burst they overflow the misses a processor keeps in flight, and the draw stalls
// behind its own hints. The entries are hints only, never read through: a wrong or
// stale one (an object gone, the order changed) brings in lines for nothing, and a prefetch never faults.
#include <algorithm>

#include "anim/SkeletonInstance.h"
#include "foundation/DCArray.h"
#include "foundation/FrameTiming.h"
#include "foundation/Prefetch.h"
#include "render/objects/RenderObject_Mesh.h"
#include "render/objects/SkinningBlock.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/ObjOwner.h"

namespace {

// Where one draw found what it reads outside its frame's blocks.
struct DrawHints {
    const void* mpObject = nullptr;
    const void* mpSkeleton = nullptr;
    const void* mpRows = nullptr; // the skeleton's skinning rows
    const void* mpAgent = nullptr;
    const void* mpNode = nullptr;
    const void* mpSets = nullptr;     // the base instance's triangle-set instances
    const void* mpPalettes = nullptr; // its bone palettes' skeleton indices: the list, the first palette
    const void* mpPalette = nullptr;
    // The node's object-data entries that the look-up of the draw's skeleton walks, up to its own.
    const void* mpObjData[4] = {};
    uint32_t mRowBytes = 0; // at most kMostRowBytes
    uint32_t mSetBytes = 0; // at most kMostSetBytes
};

// The first palettes' array headers, and the skeleton indices of a palette of the shaders' capacity.
constexpr size_t kPaletteListBytes = 2 * sizeof(DCArray<int32_t>);
constexpr size_t kPaletteBytes = kSkinningPaletteCapacity * sizeof(int32_t);
// How many draws ahead the hints are taken: one draw's work covers the next one's fetches (two ahead
// measured slower).
constexpr int32_t kDrawsAhead = 1;
// Up to this many draws a frame, their data (some 6 KB a draw with its pose) stays in the second-level
// cache from frame to frame, and fetching it ahead only costs: such frames take no hints.
constexpr int32_t kMostDrawsWithoutHints = 96;
// The lines a step of a draw hands out of the next draw's: some ninety lines over the draw's six steps,
// fewer at a time than the misses a processor keeps in flight.
constexpr uint32_t kLinesPerStep = 16;
// How far ahead of its own a draw asks for the journal's entry: three draws' work covers its fetch.
constexpr int32_t kJournalEntriesAhead = kDrawsAhead + 3;
// The draws a frame notes: past them the later draws go without hints.
constexpr int32_t kMostJournalDraws = 4096;
// The most of one record a hint brings in: the fields a draw reads sit in its first lines.
constexpr size_t kMostRecordBytes = 8 * kPrefetchLineBytes;
// The most of the skinning rows: a palette of the shaders' capacity.
constexpr size_t kMostRowBytes = kSkinningPaletteCapacity * sizeof(SkinningMatrix);
// The most of the triangle-set instances: the first set.
constexpr size_t kMostSetBytes = sizeof(RenderObject_Mesh::TriangleSetInstance);

// The mesh draws of the frame in their order; the entries past this frame's draws are last frame's.
struct DrawJournal {
    DCArray<DrawHints> mEntries;
    int32_t mFrame = -1;
    int32_t mNext = 0;
    int32_t mLastFrameDraws = 0;
};

DrawJournal& Journal() {
    static DrawJournal journal;
    return journal;
}

// The next draw's lines, handed out over this draw's work.
PacedPrefetch& Pacer() {
    static PacedPrefetch pacer;
    return pacer;
}

void QueueRecord(PacedPrefetch& pacer, const void* record, size_t bytes) {
    pacer.Add(record, std::min(bytes, kMostRecordBytes));
}

// In the order the next draw reads them: its object, agent and node, then its skeleton and rows for its
// box, then its sets and palettes.
void QueueDraw(PacedPrefetch& pacer, const DrawHints& hints) {
    pacer.Add(hints.mpObject, sizeof(RenderObject_Mesh));
    QueueRecord(pacer, hints.mpAgent, sizeof(Agent));
    QueueRecord(pacer, hints.mpNode, sizeof(Node));
    for (const void* entry : hints.mpObjData)
        pacer.Add(entry, sizeof(ObjData));
    QueueRecord(pacer, hints.mpSkeleton, sizeof(SkeletonInstance));
    pacer.Add(hints.mpRows, hints.mRowBytes);
    pacer.Add(hints.mpSets, hints.mSetBytes);
    QueueRecord(pacer, hints.mpPalettes, kPaletteListBytes);
    QueueRecord(pacer, hints.mpPalette, kPaletteBytes);
}

} // namespace

void RenderObject_Mesh::NoteDrawAndPrefetchNext(const SkeletonInstance* skeleton) {
    DrawJournal& journal = Journal();
    const int32_t frame = GetFrameCounter();
    if (frame != journal.mFrame) {
        journal.mFrame = frame;
        journal.mLastFrameDraws = journal.mNext;
        journal.mNext = 0;
    }
    const int32_t index = journal.mNext;
    if (index >= kMostJournalDraws)
        return;
    ++journal.mNext;
    PacedPrefetch& pacer = Pacer();
    // What is left of this draw's own lines (a draw before it ended early) is wanted now.
    pacer.Issue(PacedPrefetch::kAllLines);
    pacer.Clear();
    if (journal.mLastFrameDraws > kMostDrawsWithoutHints &&
        index + kDrawsAhead < journal.mEntries.GetSize()) {
        QueueDraw(pacer, journal.mEntries[index + kDrawsAhead]);
        pacer.Issue(kLinesPerStep);
        // The journal is read an entry a draw: the one a later draw reads is asked for too.
        if (index + kJournalEntriesAhead < journal.mEntries.GetSize())
            PrefetchBytesForRead(&journal.mEntries[index + kJournalEntriesAhead], sizeof(DrawHints));
    }
    DrawHints hints;
    hints.mpObject = this;
    if (skeleton) {
        const DCArray<SkinningMatrix>& rows = skeleton->GetSkinningMatrices();
        hints.mpSkeleton = skeleton;
        hints.mpRows = rows.GetData();
        hints.mRowBytes =
            uint32_t(std::min<size_t>(size_t(rows.GetSize()) * sizeof(SkinningMatrix), kMostRowBytes));
    }
    if (const Agent* const agent = GetAgent()) {
        const Node* const node = agent->GetNode();
        hints.mpAgent = agent;
        hints.mpNode = node;
        const ObjData* entry = node ? node->GetFirstObjData() : nullptr;
        for (const void*& noted : hints.mpObjData) {
            if (!entry)
                break;
            noted = entry;
            if (entry->mpObject == skeleton)
                break;
            entry = LinkedList<ObjData>::GetNext(entry);
        }
    }
    const DCArray<TriangleSetInstance>& sets = mBaseMeshInstance.mTriangleSets;
    hints.mpSets = sets.GetData();
    hints.mSetBytes =
        uint32_t(std::min<size_t>(size_t(sets.GetSize()) * sizeof(TriangleSetInstance), kMostSetBytes));
    const DCArray<DCArray<int32_t>>& palettes = mBaseMeshInstance.mBoneIndices;
    if (!palettes.IsEmpty()) {
        hints.mpPalettes = palettes.GetData();
        hints.mpPalette = palettes[0].GetData();
    }
    if (index < journal.mEntries.GetSize())
        journal.mEntries[index] = hints;
    else
        journal.mEntries.PushBack(hints);
}

void RenderObject_Mesh::PaceDrawHints() {
    Pacer().Issue(kLinesPerStep);
}
