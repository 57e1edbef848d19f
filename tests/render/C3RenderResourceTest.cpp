// Render resources: the live list and the device-memory count, and the release pass, during which new
// resources wait on their own list and a resource may delete itself.
#include "render/C3RenderResource.h"

#include "object/CacheServices.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class Counted final : public C3RenderResource {
public:
    explicit Counted(std::vector<const Counted*>* order = nullptr) : mpOrder(order) {}
    Counted(const Counted& other) : C3RenderResource(other), mpOrder(other.mpOrder) {}
    void ReleaseDeviceObjects() override {
        if (mpOrder)
            mpOrder->push_back(this);
        if (mpSpawn)
            mpSpawn->reset(new Counted(mpOrder));
        if (mbDeleteSelf)
            delete this;
    }
    void RecreateDeviceObjects() override { ++mRecreates; }

    std::vector<const Counted*>* mpOrder;
    std::unique_ptr<Counted>* mpSpawn = nullptr;
    bool mbDeleteSelf = false;
    int mRecreates = 0;
};

// Sizes reach the process-wide count: set, added, taken over by a copy, taken off at destruction.
TEST(C3RenderResource, DeviceMemoryCount) {
    const int64_t start = GetGraphicsMemoryInUse();
    const int32_t live = C3RenderResource::GetLiveCount();
    {
        Counted a;
        a.SetSize(1000);
        a.AddSize(24);
        EXPECT_EQ(GetGraphicsMemoryInUse() - start, 1024);
        a.SetSize(512);
        EXPECT_EQ(GetGraphicsMemoryInUse() - start, 512);
        Counted b(a);
        EXPECT_EQ(b.GetSize(), 512u);
        EXPECT_EQ(GetGraphicsMemoryInUse() - start, 1024);
        EXPECT_EQ(C3RenderResource::GetLiveCount(), live + 2);
    }
    EXPECT_EQ(GetGraphicsMemoryInUse(), start);
    EXPECT_EQ(C3RenderResource::GetLiveCount(), live);
}

// The release pass calls every live resource in order; one made during the pass is not released by
// it but is live afterwards; one that deletes itself in its release does not stop the pass.
TEST(C3RenderResource, ReleasePass) {
    std::vector<const Counted*> order;
    Counted first(&order);
    Counted* doomed = new Counted(&order);
    doomed->mbDeleteSelf = true;
    std::unique_ptr<Counted> spawned;
    Counted spawner(&order);
    spawner.mpSpawn = &spawned;
    const int32_t live = C3RenderResource::GetLiveCount();

    C3RenderResource::ReleaseAllDeviceObjects();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &first);
    EXPECT_EQ(order[2], &spawner);
    ASSERT_TRUE(spawned);
    EXPECT_EQ(C3RenderResource::GetLiveCount(), live);

    spawner.mpSpawn = nullptr;
    C3RenderResource::RecreateAllDeviceObjects();
    EXPECT_EQ(first.mRecreates, 1);
    EXPECT_EQ(spawned->mRecreates, 1) << "the resource made during the pass joined the live list";
    order.clear();
    spawned->mpOrder = nullptr;
    C3RenderResource::ReleaseAllDeviceObjects();
    EXPECT_EQ(order.size(), 2u);
}

} // namespace
