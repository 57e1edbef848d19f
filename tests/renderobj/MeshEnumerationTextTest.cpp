// The render-mask enumerations in text: a known value gives its name; an unknown one fails and leaves
// the text as it was.
#include <gtest/gtest.h>

#include "foundation/String.h"
#include "object/MetaOperation.h"
#include "render/objects/MeshEnumerations.h"

namespace cvtest {
namespace {

// Runs the to-string meta operation on two enumeration types and checks both its result code and
// the string passed to it. The first test walks a table of values, each with a new string; the
// second takes one object and one string through a failure and then a success.
TEST(MeshEnumerationText, RenderMaskTestValuesToText) {
    MetaClassDescription* const type = GetMetaClassDescription<EnumRenderMaskTest>();
    ASSERT_NE(type, nullptr);
    const struct {
        int32_t value;
        int result;
        const char* text;
    } cases[] = {
        {2, eMetaOp_Succeed, "eRenderMaskTest_Set"},
        {3, eMetaOp_Succeed, "eRenderMaskTest_Clear"},
        {4, eMetaOp_Fail, "unchanged"},
        {0, eMetaOp_Fail, "unchanged"},
    };
    for (const auto& c : cases) {
        EnumRenderMaskTest mask;
        mask.mVal = c.value;
        // The marker text shows that a failing row, such as 4 or 0, wrote nothing.
        String text("unchanged");
        EXPECT_EQ(RunMetaOperation(&mask, type, nullptr, eMetaOp_ToString, &text), c.result) << c.value;
        EXPECT_EQ(text, String(c.text)) << c.value;
    }
}

TEST(MeshEnumerationText, RenderMaskWriteUnknownValueFails) {
    MetaClassDescription* const type = GetMetaClassDescription<EnumRenderMaskWrite>();
    ASSERT_NE(type, nullptr);
    EnumRenderMaskWrite mask;
    mask.mVal = 4;
    String text("as before");
    EXPECT_EQ(RunMetaOperation(&mask, type, nullptr, eMetaOp_ToString, &text), eMetaOp_Fail);
    EXPECT_EQ(text, String("as before"));
    // The string still holds the earlier text, so success must replace it, not append to it.
    mask.mVal = 1;
    EXPECT_EQ(RunMetaOperation(&mask, type, nullptr, eMetaOp_ToString, &text), eMetaOp_Succeed);
    EXPECT_EQ(text, String("eRenderMaskWrite_None"));
}

} // namespace
} // namespace cvtest
