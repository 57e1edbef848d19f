// The text render object: its module set-up, the values its keys give it, the alignment names, pages and
// their bounds, the page a bound controller reveals, the typewriter count, the controller's advance to
// a page end, the dialog sources of the displayed text, and the release of its key callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "render/objects/TextSources.h"
#include "tests/renderobj/TextObjectTestSupport.h"

namespace cvtest {
namespace {

TextAlignmentType AlignmentOf(int32_t value) {
    TextAlignmentType alignment;
    alignment.mAlignmentType = value;
    return alignment;
}

// Only agents that carry the module get a text object; a second set-up keeps the first object.
TEST_F(TextObjectTest, ModuleSetUpMakesOneObjectPerCarrier) {
    Agent* const sign = MakeTextAgent("sign");
    ASSERT_NE(sign, nullptr);
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetAgent(), sign);
    EXPECT_EQ(RenderObject_Text::SetupAgentModule(*sign, mModule), text);
    const Handle<PropertySet> plain = MakeSet("plain_class.prop");
    Agent* const other = mpScene->CreateAgent(String("plain"), plain, Vector3(), Quaternion(), true);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(TextOf(other), nullptr);
}

// The module's defaults replace the construction values at once: centred with the shadow on (its height
// 1 is above 0.1), no wrap, extrusion 2, an 800 x 600 reference screen, no line limit, speed 5.
TEST_F(TextObjectTest, ModuleDefaultsReachTheObject) {
    const RenderObject_Text fresh(nullptr);
    EXPECT_EQ(fresh.mFlags, 0u);
    EXPECT_EQ(fresh.mShadowHeight, 2.0f);
    EXPECT_EQ(fresh.mReferenceScreenSize.y, 450.0f);
    EXPECT_EQ(fresh.mMaxLines, 2);

    RenderObject_Text* const text = TextOf(MakeTextAgent("sign"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->mFlags, 0x42u);
    EXPECT_EQ(text->mShadowHeight, 1.0f);
    EXPECT_EQ(text->mExtrudeX, 2.0f);
    EXPECT_EQ(text->mExtrudeY, 2.0f);
    EXPECT_EQ(text->mReferenceScreenSize.x, 800.0f);
    EXPECT_EQ(text->mReferenceScreenSize.y, 600.0f);
    EXPECT_EQ(text->mMaxLines, 0);
    EXPECT_EQ(text->mPlaybackSpeed, 5.0f);
    EXPECT_FLOAT_EQ(text->mBackgroundColor.b, 0.843137f);
    EXPECT_EQ(text->mTextValue, String(""));
}

// The edges of the keys: the wrap test is strictly above 10 units, the shadow from 0.1 on, a negative
// extrusion is 0, the alignment keys replace only their own bits, a value of another type is passed
// over.
TEST_F(TextObjectTest, KeyEdges) {
    Agent* const sign = MakeTextAgent("sign");
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    struct Case {
        const char* key;
        float value;
        uint32_t flag;
        bool on;
    };
    const Case cases[] = {
        {"Text Width", 0.1f, 0x100, false},
        {"Text Width", 0.11f, 0x100, true},
        {"Text Shadow Height", 0.09f, 0x40, false},
        {"Text Shadow Height", 0.1f, 0x40, true},
    };
    for (const Case& c : cases) {
        SetKey(sign, c.key, c.value);
        EXPECT_EQ((text->mFlags & c.flag) != 0, c.on) << c.key << " " << c.value;
    }
    SetKey(sign, "Text Width", 0.1f);
    EXPECT_EQ(text->mMaxWidth, 10.0f);
    SetKey(sign, "Text Extrude X", -3.0f);
    EXPECT_EQ(text->mExtrudeX, 0.0f);
    SetKey(sign, "Text Alignment Horizontal", AlignmentOf(4));
    SetKey(sign, "Text Alignment Vertical", AlignmentOf(32));
    EXPECT_EQ(text->mFlags & 0x3Fu, 0x24u);
    SetKey(sign, "Text Alignment Horizontal", AlignmentOf(1));
    EXPECT_EQ(text->mFlags & 0x3Fu, 0x21u);
    // A value naming other bits sets only the key's own.
    SetKey(sign, "Text Alignment Horizontal", AlignmentOf(0x182));
    SetKey(sign, "Text Alignment Vertical", AlignmentOf(0x288));
    EXPECT_EQ(text->mFlags & 0x3BFu, 0x0Au);
    SetKey(sign, "Text Scale", int32_t(3));
    EXPECT_EQ(text->mScale, 1.0f);
    SetKey(sign, "Text Scale", 3.0f);
    EXPECT_EQ(text->mScale, 3.0f);
}

// The same string again leaves the page and the layout alone; a new one goes back to page 0.
TEST_F(TextObjectTest, TextStringChangeReturnsToTheFirstPage) {
    Agent* const sign = MakeTextAgent("sign");
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    SetKey(sign, "Text String", String("aa"));
    text->mCurPage = 1;
    text->mbLayoutDirty = false;
    SetKey(sign, "Text String", String("aa"));
    EXPECT_EQ(text->mCurPage, 1);
    EXPECT_FALSE(text->mbLayoutDirty);
    SetKey(sign, "Text String", String("bb"));
    EXPECT_EQ(text->mCurPage, 0);
    EXPECT_TRUE(text->mbLayoutDirty);
}

std::vector<std::string> TextMemberNames(MetaClassDescription* type) {
    std::vector<std::string> names;
    for (MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        names.push_back(m->mpName);
    return names;
}

// The description lists the base (which holds the agent) and then the text's own members in their order.
TEST(TextRenderObjectType, Members) {
    RegisterTextMetaClassDescriptions();
    const std::vector<std::string> expected = {"Baseclass_RenderObjectInterface",
                                               "mFlags",
                                               "mhFont",
                                               "mbDraw",
                                               "mTextValue",
                                               "mScale",
                                               "mScaleNonProportional",
                                               "mColor",
                                               "mShadowColor",
                                               "mbWorldSpaceZ",
                                               "mTextAlphaScale",
                                               "mBackgroundAlphaScale"};
    EXPECT_EQ(TextMemberNames(GetMetaClassDescription<RenderObject_Text>()), expected);
    const std::vector<std::string> base = TextMemberNames(GetMetaClassDescription<RenderObjectInterface>());
    EXPECT_NE(std::find(base.begin(), base.end(), "mpAgent"), base.end());
}

// The alignment's text form: exact names only; anything else keeps the value and still succeeds.
TEST(TextAlignmentNames, FromText) {
    RegisterTextMetaClassDescriptions();
    const struct {
        const char* name;
        int32_t expected;
    } cases[] = {{"None", 0},    {"Left Justified", 1}, {"Centered", 2}, {"Right Justified", 4}, {"Top", 8},
                 {"Middle", 16}, {"Bottom", 32},        {"centered", 7}, {"Centered ", 7},       {"", 7}};
    for (const auto& c : cases) {
        TextAlignmentType alignment = AlignmentOf(7);
        String text(c.name);
        EXPECT_EQ(RunMetaOperation(&alignment, GetMetaClassDescription<TextAlignmentType>(), nullptr,
                                   eMetaOp_FromString, &text),
                  eMetaOp_Succeed)
            << c.name;
        EXPECT_EQ(alignment.mAlignmentType, c.expected) << c.name;
    }
}

// "aa bb cc" left justified, wrapping at 25 units, one line a page: three pages starting at characters
// 0, 3 and 6 of 8. Page bounds are read as listed; pages outside the list have none, and the current
// page only takes pages of the list.
class TextPagesTest : public TextObjectTest {
protected:
    TextPagesTest() {
        mpSign = MakeTextAgent("sign");
        mpText = TextOf(mpSign);
        SetKey(mpSign, "Text Alignment Horizontal", AlignmentOf(1));
        SetKey(mpSign, "Text Width", 0.25f);
        SetKey(mpSign, "Text Max Lines To Display", int32_t(1));
        SetKey(mpSign, "Text String", String("aa bb cc"));
    }
    Agent* mpSign = nullptr;
    RenderObject_Text* mpText = nullptr;
};

TEST_F(TextPagesTest, PageListAndBounds) {
    ASSERT_NE(mpText, nullptr);
    EXPECT_EQ(mpText->GetPageCount(), 3);
    EXPECT_EQ(mpText->mPageStarts, (std::vector<int32_t>{0, 3, 6, 8}));
    EXPECT_EQ(mpText->GetPageStart(1), 3);
    EXPECT_EQ(mpText->GetPageEnd(1), 5);
    EXPECT_EQ(mpText->GetPageEnd(2), 7);
    EXPECT_EQ(mpText->GetPageStart(3), -1);
    EXPECT_EQ(mpText->GetPageEnd(-1), -1);
    mpText->mbLayoutDirty = false;
    for (const int32_t outside : {-1, 3, 40}) {
        mpText->SetCurPage(outside);
        EXPECT_EQ(mpText->GetCurPage(), 0) << outside;
    }
    EXPECT_FALSE(mpText->mbLayoutDirty);
    mpText->SetCurPage(2);
    EXPECT_EQ(mpText->GetCurPage(), 2);
    EXPECT_TRUE(mpText->mbLayoutDirty);
}

// Without a controller the page a script chose is the one laid out (it is not taken back to page 0).
TEST_F(TextPagesTest, ScriptPageSurvivesTheLayoutWithoutController) {
    ASSERT_NE(mpText, nullptr);
    EXPECT_EQ(mpText->GetPageCount(), 3);
    mpText->SetCurPage(2);
    mpText->PrepareToDraw();
    EXPECT_EQ(mpText->GetCurPage(), 2);
    EXPECT_FALSE(mpText->mbLayoutDirty);
    // Page 2 ("cc") holds two quads.
    EXPECT_EQ(mpText->mGlyphTexturePages, (std::vector<int32_t>{0, 0}));
}

// A controller of length 10.75 reveals the text over its first 10 seconds: at 4.125 s (41.25 %) the
// second page (37.5 % to 75 %) is laid out and, at speed 5, one of its characters shows; advancing to
// the page's end moves the controller to 75 % of its length and marks it.
TEST_F(TextPagesTest, ControllerChoosesThePageAndReveals) {
    ASSERT_NE(mpText, nullptr);
    PlaybackController* const controller = new PlaybackController();
    controller->SetLength(10.75f);
    controller->SetTime(4.125f);
    EXPECT_FALSE(mpText->AdvancePlaybackToPageEnd());
    mpText->SetPlaybackController(controller);
    EXPECT_EQ(controller->GetRefCount(), 1);
    EXPECT_NEAR(mpText->GetPlaybackFraction(), 0.4125f, 1e-6f);
    EXPECT_EQ(mpText->GetPageFromPlayback(), 1);
    mpText->PrepareToDraw();
    EXPECT_EQ(mpText->GetCurPage(), 1);
    const String text = mpText->GetDisplayText();
    EXPECT_EQ(mpText->CountVisibleGlyphs(text, 0), 1);
    EXPECT_EQ(mpText->CountVisibleGlyphs(text, 1), 0);

    EXPECT_TRUE(mpText->AdvancePlaybackToPageEnd());
    EXPECT_FLOAT_EQ(controller->GetTime(), 8.0625f);
    EXPECT_TRUE(controller->HasFlags(0x100000));
    EXPECT_TRUE(controller->HasFlags(0x2000000));
    EXPECT_EQ(mpText->CountVisibleGlyphs(text, 0), 2);

    // A percentage below 1 wins over the controller.
    SetKey(mpSign, "Text Percent To Display", 0.5f);
    EXPECT_NEAR(mpText->GetPlaybackFraction(), 0.500001f, 1e-7f);

    mpText->SetPlaybackController(nullptr);
    EXPECT_EQ(controller->GetRefCount(), 0);
    delete controller;
}

// A controller too short to reveal anything shows every character of the page.
TEST_F(TextPagesTest, ShortControllerShowsEverything) {
    ASSERT_NE(mpText, nullptr);
    PlaybackController* const controller = new PlaybackController();
    controller->SetLength(0.75f);
    mpText->SetPlaybackController(controller);
    EXPECT_EQ(mpText->GetPlaybackFraction(), 1.0f);
    mpText->PrepareToDraw();
    EXPECT_EQ(mpText->GetCurPage(), 2);
    EXPECT_EQ(mpText->CountVisibleGlyphs(mpText->GetDisplayText(), 0), 2);
    mpText->SetPlaybackController(nullptr);
    delete controller;
}

// Without a font nothing is laid out, measured or paginated (the line split is below).
TEST_F(TextPagesTest, NoFontNoLayout) {
    ASSERT_NE(mpText, nullptr);
    FontLoads() = false;
    EXPECT_EQ(mpText->GetPageCount(String("aa bb cc")), 0);
    EXPECT_EQ(mpText->GetLineHeight(), 0.0f);
    mpText->PrepareToDraw();
    EXPECT_TRUE(mpText->mGlyphTexturePages.empty());
    FontLoads() = true;
    EXPECT_EQ(mpText->GetLineHeight(), 10.0f);
    EXPECT_EQ(mpText->GetLineWidth(String("abc")), 30.0f);
    std::vector<String> lines;
    EXPECT_EQ(mpText->SplitLines(&lines, String("a\nb")), 2);
    EXPECT_EQ(lines, (std::vector<String>{String("a\n"), String("b")}));
}

// Without a font a text is still at least one line: nothing has a width, so nothing wraps, and only line
// breaks start lines (a script counting lines never sees 0 for a text object).
TEST_F(TextPagesTest, NoFontStillCountsLines) {
    ASSERT_NE(mpText, nullptr);
    FontLoads() = false;
    mpText->SetWidth(0.2f);
    struct Case {
        const char* text;
        std::vector<String> lines;
    };
    const Case cases[] = {
        {"", {String("")}},
        {"abc def ghi", {String("abc def ghi")}},
        {"a\nb", {String("a\n"), String("b")}},
        {"a\r\nb", {String("a\r"), String("\n"), String("b")}},
    };
    for (const Case& c : cases) {
        std::vector<String> lines;
        EXPECT_EQ(mpText->SplitLines(&lines, String(c.text)), static_cast<int32_t>(c.lines.size())) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(mpText->SplitLines(nullptr, String(c.text)), static_cast<int32_t>(c.lines.size()))
            << c.text;
    }
    FontLoads() = true;
}

// The displayed text: a dialog entry that is found wins over "Text String"; once the entry's name names
// nothing, "Text String" shows again.
TEST_F(TextObjectTest, DialogSourceThenTextString) {
    Agent* const sign = MakeTextAgent("sign");
    RenderObject_Text* const text = TextOf(sign);
    ASSERT_NE(text, nullptr);
    SetKey(sign, "Text String", String("plain"));
    gTextSourceHooks.FindDialogText = [](std::string_view resource, std::string_view name, std::string& out) {
        if (resource != "intro.dlog")
            return TextSourceLookup::eNotLoaded;
        if (name != "greeting")
            return TextSourceLookup::eNotFound;
        out = "Hello";
        return TextSourceLookup::eFound;
    };
    HandleObjectInfo* const record =
        mCache.AddObject(String("intro.dlog"), new PropertySet(), GetMetaClassDescription<PropertySet>());
    text->SetDialogResource(Handle<DialogResource>(record));
    text->SetDialogTextName(String("greeting"));
    EXPECT_EQ(text->GetDisplayText(), String("Hello"));
    text->SetDialogTextName(String("farewell"));
    EXPECT_EQ(text->GetDisplayText(), String("plain"));
    gTextSourceHooks = TextSourceHooks{};
}

// A text object bound to an agent holds one callback per key on the agent's set and lets all of them
// go when it ends.
TEST_F(TextObjectTest, EndReleasesTheKeyCallbacks) {
    Agent* const sign = MakeTextAgent("sign");
    PropertySet* const props = sign->GetAgentProps().GetObject();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->GetKeyCallbackCount(Symbol("Text String")), 1);
    RenderObject_Text* const second = new RenderObject_Text(mpScene);
    second->RegisterPropertyKeys(sign);
    EXPECT_EQ(props->GetKeyCallbackCount(Symbol("Text String")), 2);
    EXPECT_EQ(props->GetKeyCallbackCount(Symbol("Text Background Alpha Multiply")), 2);
    delete second;
    EXPECT_EQ(props->GetKeyCallbackCount(Symbol("Text String")), 1);
    EXPECT_EQ(props->GetKeyCallbackCount(Symbol("Text Background Alpha Multiply")), 1);
}

} // namespace
} // namespace cvtest
