// Map element names through the registry: a key's text is its type's to-text operation, else empty.
#include "foundation/Map.h"
#include "foundation/String.h"
#include "object/MetaClassTable.h"

#include <gtest/gtest.h>

namespace {
struct NamedKey {
    int mId;
    bool operator<(const NamedKey& o) const { return mId < o.mId; }
};
struct SilentKey {
    int mId;
    bool operator<(const SilentKey& o) const { return mId < o.mId; }
};

int NamedKeyToText(void* obj, MetaClassDescription*, MetaMemberDescription*, void* userData) {
    *static_cast<String*>(userData) = String("key") + String(static_cast<const NamedKey*>(obj)->mId);
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<NamedKey> {
    static constexpr const char* kName = "keytexttest::NamedKey";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_ToString, NamedKeyToText}};
};
template <> struct MetaTypeTable<SilentKey> {
    static constexpr const char* kName = "keytexttest::SilentKey";
};

// Script listings and property views name map entries by these texts: the key's own operation
// must be used, and a key type without one (or without a description) must give no text at all.
TEST(ContainerKeyText, MapNamesComeFromTheKeyTypeOperation) {
    // Building a description installs its seam.
    GetMetaClassDescription<NamedKey>();
    GetMetaClassDescription<SilentKey>();

    Map<NamedKey, int> named;
    named[NamedKey{7}] = 1;
    named[NamedKey{3}] = 2;
    EXPECT_EQ(named.GetElementName(0), String("key3"));
    EXPECT_EQ(named.GetElementName(1), String("key7"));
    EXPECT_TRUE(named.GetElementName(2).empty());
    ContainerIterator it;
    named.IteratorBegin(&it);
    EXPECT_EQ(named.IteratorGetName(&it), String("key3"));

    Map<SilentKey, int> silent;
    silent[SilentKey{1}] = 1;
    EXPECT_TRUE(silent.GetElementName(0).empty());

    MetaTypeSeam<SilentKey>::spGetDescription = nullptr;
    EXPECT_TRUE(silent.GetElementName(0).empty());
    MetaTypeSeam<NamedKey>::spGetDescription = nullptr;
    EXPECT_TRUE(named.GetElementName(0).empty());
}
