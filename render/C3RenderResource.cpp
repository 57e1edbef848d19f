// The lists of render resources, the release and re-create passes, and the device-memory count.
#include "render/C3RenderResource.h"

#include "object/CacheServices.h"

namespace {

// Keeps each resource on one of two lists and its size in a process-wide count. Construction links
// it, SetSize passes on changes, and destruction takes both back. A release pass walks the live
// list while new resources go to the pending list, so the walk does not meet them; they move over
// once it ends.
LinkedList<C3RenderResource>& LiveList() {
    static LinkedList<C3RenderResource> list;
    return list;
}

LinkedList<C3RenderResource>& PendingList() {
    static LinkedList<C3RenderResource> list;
    return list;
}

// Above zero while ReleaseAllDeviceObjects walks the live list.
int gReleasePasses = 0;

} // namespace

C3RenderResource::C3RenderResource() {
    Link();
}

C3RenderResource::C3RenderResource(const C3RenderResource& other) : ListNode(other), mSize(other.mSize) {
    // The copy's bytes count separately, matching what its own destructor takes off.
    ModifyGraphicsMemoryInUse(int64_t(mSize));
    Link();
}

C3RenderResource::~C3RenderResource() {
    (mbPending ? PendingList() : LiveList()).Remove(this);
    ModifyGraphicsMemoryInUse(-int64_t(mSize));
}

void C3RenderResource::Link() {
    mbPending = gReleasePasses > 0;
    (mbPending ? PendingList() : LiveList()).PushTail(this);
}

void C3RenderResource::SetSize(uint32_t bytes) {
    // The difference is signed: going from 300 bytes to 100 passes -200.
    ModifyGraphicsMemoryInUse(int64_t(bytes) - int64_t(mSize));
    mSize = bytes;
}

void C3RenderResource::AddSize(uint32_t bytes) {
    SetSize(mSize + bytes);
}

void C3RenderResource::ReleaseAllDeviceObjects() {
    ++gReleasePasses;
    for (C3RenderResource* r = LiveList().GetHead(); r;) {
        // A release may delete the resource itself.
        C3RenderResource* const next = LinkedList<C3RenderResource>::GetNext(r);
        r->ReleaseDeviceObjects();
        r = next;
    }
    --gReleasePasses;
    while (C3RenderResource* r = PendingList().PopHead()) {
        // Cleared as the resource changes lists, because the destructor uses it to choose the list
        // to unlink from.
        r->mbPending = false;
        LiveList().PushTail(r);
    }
}

void C3RenderResource::RecreateAllDeviceObjects() {
    for (C3RenderResource* r = LiveList().GetHead(); r;) {
        C3RenderResource* const next = LinkedList<C3RenderResource>::GetNext(r);
        r->RecreateDeviceObjects();
        r = next;
    }
}

int32_t C3RenderResource::GetLiveCount() {
    return LiveList().GetCount() + PendingList().GetCount();
}
