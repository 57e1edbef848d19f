// C3RenderResource: the base of every object that holds device objects (textures, buffers, vertex
// arrays, effect binaries). It lets the render device drop and rebuild device objects around a reset,
// and keeps the process-wide count of device memory that the object cache weighs against its budget.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"

class C3RenderResource : public ListNode<C3RenderResource> {
public:
    // Links at the tail of the live list (of the pending list while a release pass runs).
    C3RenderResource();
    // Takes over the source's size, which counts again.
    C3RenderResource(const C3RenderResource& other);
    C3RenderResource& operator=(const C3RenderResource&) = delete;
    // Unlinks and takes its size off the count.
    virtual ~C3RenderResource();

    // The device is about to be reset: give up the device objects that do not survive it.
    virtual void ReleaseDeviceObjects() {}
    // The device was reset: make them again (or leave it to the next use).
    virtual void RecreateDeviceObjects() {}

    uint32_t GetSize() const { return mSize; }
    // Both keep the process-wide count in step.
    void SetSize(uint32_t bytes);
    void AddSize(uint32_t bytes);

    // Around a device reset (the render device calls them). Resources made during the release pass
    // join the live list after it.
    static void ReleaseAllDeviceObjects();
    static void RecreateAllDeviceObjects();
    static int32_t GetLiveCount();

private:
    void Link();

    uint32_t mSize = 0;
    bool mbPending = false;
};
