// ChoreAgent: one row of a chore, the agent it acts on and the chore resources it plays.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class MetaStream;

class ChoreAgent : public PtrCountedOwning {
public:
    // Where the agent is attached while the chore plays: to a node of another agent, at an offset.
    struct Attachment {
        bool mbDoAttach = false;
        String mAttachTo;
        String mAttachToNode;
        Vector3 mAttachPos;
        Quaternion mAttachQuat;
        bool mbAttachPreserveWorldPos = false;
        bool mbLeaveAttachedWhenComplete = false;
        bool operator==(const Attachment&) const = default;
    };

    int32_t GetNumResources() const { return mResources.GetSize(); }
    // The chore's resource index of the row's i-th resource (the caller keeps i in range).
    int32_t GetResource(int32_t i) const { return mResources[i]; }
    // Adds the chore's resource index unless the row has it already.
    void AddResource(int32_t index);

    bool Serialize(MetaStream& stream);

    String mAgentName;
    uint32_t mFlags = 0;
    DCArray<int32_t> mResources;
    Attachment mAttachment;
};

// "class ChoreAgent" (the members mAgentName, mResources, mAttachment), its "struct ChoreAgent::Attachment"
// and "class Ptr<class ChoreAgent>" (never serialised: the chore writes its rows itself).
template <> MetaClassDescription* GetMetaClassDescription<ChoreAgent>();
template <> MetaClassDescription* GetMetaClassDescription<ChoreAgent::Attachment>();
template <> MetaClassDescription* GetMetaClassDescription<Ptr<ChoreAgent>>();
