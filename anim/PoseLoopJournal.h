// PoseLoopJournal: where the pose step's agent loop found each agent's records last frame, so that a
// round can ask the cache for what a later round will read.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"

class Agent;
class SkeletonInstance;

// Beyond its skeleton's bones and rows (SkeletonPosePrefetch), an agent's round reads a chain of records
// one after another: the agent, its node, the node's object-data entries and their objects, the
// instance, its root node and pose mixer, the mixer's entry, controller and value, the value's bone
// entries. Each read waits on the one before, and the next agent's chain is only known once the one
// before it was read. The agents keep their order from frame to frame, so each round notes where it
// found its agent's chain as the frame's next entry, and asks for the chain that the round two places
// ahead found last frame: it arrives meanwhile, all at once. The entries are hints only, never read
// through: a wrong or stale one (an agent gone, the order changed) brings in lines for nothing.
class PoseLoopJournal {
public:
    // The start of a frame's loop.
    void BeginFrame();
    // Before a round: asks for the chain that the round kRoundsAhead later found last frame.
    void PrefetchAhead() const;
    // After a round: notes where the agent's chain lies (instance may be null).
    void Note(const Agent& agent, const SkeletonInstance* instance);

private:
    // One round's records, each a line-aligned address with its line count less one in the low bits;
    // 0 ends a shorter list.
    static constexpr int32_t kMostRecords = 24;
    struct Entry {
        uint64_t mRecords[kMostRecords];
    };
    // Two rounds ahead: the next round's chain would not arrive before it is read.
    static constexpr int32_t kRoundsAhead = 2;
    // Rounds a frame notes: past them the later rounds go without hints.
    static constexpr int32_t kMostRounds = 4096;

    DCArray<Entry> mEntries;
    int32_t mNext = 0;
};
