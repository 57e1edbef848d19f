// The Dlg node kinds installed and registered over a game folder, and the helpers their tests share: a
// node written with its class tag and read back as a new object, and the place of a 32-bit marker value
// in written bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgNodeKinds.h"
#include "dialog/DlgTaggedObjects.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/object/StreamTestSupport.h"

namespace dlgkinds {

struct KindsWorld : cvtest::LangWorld {
    KindsWorld() {
        RegisterDlgDescriptions();
        InstallDlgNodeKinds();
        ClearDlgClassRegistry();
        RegisterDlgClasses();
    }
    // The registry's slots go back to empty: other tests register stand-in kinds of their own.
    ~KindsWorld() {
        ClearDlgClassRegistry();
        for (int32_t id = 1; id <= kDlgLastNodeTypeID; ++id)
            SetDlgNodeKind(id, nullptr, nullptr);
        for (int32_t id = kDlgFirstChildTypeID; id <= kDlgLastChildTypeID; ++id)
            SetDlgChildKind(id, nullptr);
    }
};

// The object with its class tag, in a plain stream.
inline std::vector<uint8_t> WriteTagged(DlgObjIDOwner& object) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
    EXPECT_TRUE(DlgWriteTagged(s, object));
    EXPECT_TRUE(s.Close());
    return bytes;
}

// The node the bytes hold by class tag; null when the read failed.
inline std::unique_ptr<DlgNode> ReadTaggedNode(std::vector<uint8_t> bytes) {
    MetaStream s;
    if (!cvtest::OpenRead(s, bytes))
        return nullptr;
    return std::unique_ptr<DlgNode>(
        static_cast<DlgNode*>(DlgReadTagged(s, GetMetaClassDescription<DlgNode>(), "node")));
}

// The node written by tag and read back as the same kind.
template <class Kind> std::unique_ptr<Kind> RoundTrip(Kind& node) {
    std::unique_ptr<DlgNode> read = ReadTaggedNode(WriteTagged(node));
    Kind* const kind = dynamic_cast<Kind*>(read.get());
    EXPECT_NE(kind, nullptr);
    if (kind)
        read.release();
    return std::unique_ptr<Kind>(kind);
}

// Where the value's four bytes (low byte first) first stand; -1 when they do not.
inline long FindU32(const std::vector<uint8_t>& bytes, uint32_t value) {
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        if ((uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
             uint32_t(bytes[at + 3]) << 24) == value)
            return long(at);
    return -1;
}

} // namespace dlgkinds
