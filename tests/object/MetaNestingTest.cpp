// Objects that nest through containers of their own type: depth is bounded on both sides of a stream.
#include <gtest/gtest.h>

#include "object/MetaContainers.h"
#include "object/MetaSerialize.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/SerializedVersionInfo.h"
#include "tests/object/StreamTestSupport.h"

using cvtest::PutU32;

namespace nesttest {
struct Node {
    int32_t mValue = 0;
    DCArray<Node> mChildren;
};
} // namespace nesttest

template <> struct MetaTypeTable<nesttest::Node> {
    static constexpr const char* kName = "struct nesttest::Node";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&nesttest::Node::mValue>("mValue"),
        MetaMember<&nesttest::Node::mChildren>("mChildren"),
    };
};

namespace {

using nesttest::Node;

Node Chain(int depth) {
    Node n;
    n.mValue = depth;
    if (depth > 1)
        n.mChildren.PushBack(Chain(depth - 1));
    return n;
}

int Depth(const Node& n) {
    return 1 + (n.mChildren.GetSize() ? Depth(n.mChildren[0]) : 0);
}

// The body of a chain of `depth` nodes: value, then the children member in its block (count, nodes).
std::vector<uint8_t> ChainBody(int depth) {
    std::vector<uint8_t> children;
    PutU32(children, depth > 1 ? 1 : 0);
    if (depth > 1) {
        const std::vector<uint8_t> inner = ChainBody(depth - 1);
        children.insert(children.end(), inner.begin(), inner.end());
    }
    std::vector<uint8_t> out;
    PutU32(out, uint32_t(depth));
    PutU32(out, uint32_t(children.size() + 4));
    out.insert(out.end(), children.begin(), children.end());
    return out;
}

} // namespace

// Deep chains within the limit round-trip; a writer refuses deeper ones; a crafted stream nesting far
// deeper fails instead of exhausting the stack.
TEST(MetaNesting, DepthIsBounded) {
    RegisterMetaClassDescriptions();
    MetaClassDescription* d = GetMetaClassDescription<Node>();
    {
        Node in = Chain(int(MetaStream::kMaxObjectDepth)), out;
        std::vector<uint8_t> bytes;
        MetaStream w;
        ASSERT_TRUE(cvtest::OpenWrite(w, bytes, cvtest::Format::Enciphered));
        ASSERT_TRUE(PerformMetaSerialize(w, &in, d));
        ASSERT_TRUE(w.Close());
        MetaStream r;
        ASSERT_TRUE(cvtest::OpenRead(r, bytes));
        ASSERT_TRUE(PerformMetaSerialize(r, &out, d));
        EXPECT_EQ(Depth(out), int(MetaStream::kMaxObjectDepth));
    }
    {
        Node in = Chain(int(MetaStream::kMaxObjectDepth) + 1);
        std::vector<uint8_t> bytes;
        MetaStream w;
        ASSERT_TRUE(cvtest::OpenWrite(w, bytes, cvtest::Format::Enciphered));
        EXPECT_FALSE(PerformMetaSerialize(w, &in, d));
        EXPECT_FALSE(w.Close());
    }
    std::vector<uint8_t> bytes;
    PutU32(bytes, MetaStream::kMagicERTM);
    PutU32(bytes, 1);
    const uint64_t sym = d->GetTypeSymbol().GetCRC();
    PutU32(bytes, uint32_t(sym));
    PutU32(bytes, uint32_t(sym >> 32));
    PutU32(bytes, d->GetVersionInfo()->mVersionCrc);
    const std::vector<uint8_t> body = ChainBody(2000);
    bytes.insert(bytes.end(), body.begin(), body.end());
    MetaStream r;
    ASSERT_TRUE(cvtest::OpenRead(r, bytes));
    Node out;
    EXPECT_FALSE(PerformMetaSerialize(r, &out, d));
    EXPECT_TRUE(r.HasError());
}
