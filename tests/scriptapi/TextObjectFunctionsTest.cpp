// The text-object functions from scripts: the "Text " keys written and read on the agent's own set (a
// parent's value read through), wrong colours written as opaque black, fonts written only when they load,
// pages counted and bounded, lines split as the layout makes them, measures, and the reveal's controller
// bound or made under the agent's name.
#include "anim/PlaybackController.h"
#include "foundation/Color.h"
#include "foundation/EngineFunctions.h"
#include "lang/Font.h"
#include "tests/renderobj/TextObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace cvtest {
namespace {

// The sign: a text agent of the scene, its keys processed as the frame step does, scripts started.
class TextObjectFunctions : public TextObjectTest {
protected:
    TextObjectFunctions() {
        mpSign = MakeTextAgent("Sign");
        StartScripts();
        TakeLines();
    }
    // Runs the code, then the text object takes the keys the code wrote.
    static std::string Run(const std::string& code) {
        const std::string result = Eval(code);
        PropertySet::ProcessModifiedSets();
        return result;
    }
    size_t ScriptErrors() { return TakeReports("ScriptError").size(); }

    Agent* mpSign = nullptr;
};

} // namespace

// The string key: written by TextSet (a missing text writes ""), read back, followed by the text object; a
// key only a parent holds is read through; nil without an agent.
TEST_F(TextObjectFunctions, StringKeyRoundTrip) {
    EXPECT_EQ(Run("return TextGet('Sign')"), "");
    Run("TextSet('Sign', 'abc')");
    EXPECT_EQ(Run("return TextGet('Sign')"), "abc");
    EXPECT_EQ(std::string(TextOf(mpSign)->GetDisplayText().c_str()), "abc");
    Run("TextSet('Sign')");
    EXPECT_EQ(Run("return TextGet('Sign') == ''"), "true");
    EXPECT_EQ(Run("return TextGet('nobody')"), "nil");
    EXPECT_EQ(Run("return TextGet()"), "nil");
    Run("TextSet('nobody', 'x')");
    EXPECT_EQ(ScriptErrors(), 0u);

    // A text agent whose class set, not its own set, holds the string.
    MakeSet("Board_class.prop", {"module_text.prop"})
        .GetObject()
        ->SetKeyValue(Symbol("Text String"), String("from the class"));
    MakeTextAgent("Board");
    EXPECT_EQ(Run("return TextGet('Board')"), "from the class");
}

// Colours: a table is written as given; anything else is reported and writes opaque black. The read answers
// nil where the key is missing.
TEST_F(TextObjectFunctions, ColoursAndNumbers) {
    Run("TextSetBackgroundColor('Sign', {r = 0.25, g = 0.5, b = 0.75, a = 0.3})");
    EXPECT_EQ(
        Run("local c = TextGetBackgroundColor('Sign') return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a"),
        "0.25 0.5 0.75 0.30000001192093");
    EXPECT_EQ(ScriptErrors(), 0u);
    Run("TextSetBackgroundColor('Sign', 'red')");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(
        Run("local c = TextGetBackgroundColor('Sign') return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a"),
        "0 0 0 1");
    Run("TextSetColor('Sign', {r = 1, g = 0, b = 0, a = 1})");
    const Color red = TextOf(mpSign)->mColor;
    EXPECT_EQ(red.r, 1.0f);
    EXPECT_EQ(red.g, 0.0f);
    EXPECT_EQ(Run("return TextGetBackgroundColor('nobody')"), "nil");

    EXPECT_EQ(Run("return TextGetMinWidth('Sign')"), "0");
    Run("TextSetMinWidth('Sign', 12.5) TextSetWidth('Sign', 40) TextSetScale('Sign', 3) "
        "TextSetKerning('Sign', 0.5) TextEnableBackground('Sign', true)");
    EXPECT_EQ(Run("return TextGetMinWidth('Sign')"), "12.5");
    const RenderObject_Text* const text = TextOf(mpSign);
    EXPECT_EQ(text->mMinWidth, 1250.0f); // the keys' widths are hundredths of the layout's units
    EXPECT_EQ(text->mMaxWidth, 4000.0f);
    EXPECT_EQ(text->mScale, 3.0f);
    EXPECT_EQ(text->mKerning, 0.5f);
    EXPECT_EQ(Run("return TextGetMinWidth()"), "nil");
}

// A font is written only when it loads: an unknown font leaves the key as it was.
TEST_F(TextObjectFunctions, FontOnlyWhenItLoads) {
    Run("TextSetFont('Sign', 'missing')");
    Handle<::Font> font;
    EXPECT_FALSE(mpSign->GetAgentProps().GetObject()->GetKeyValue(Symbol("Text Font"), font, false));
    EXPECT_EQ(ScriptErrors(), 0u);
}

// An empty text splits into one empty line; a given text into the lines the width makes; the object's own
// text is not what TextGetLines splits.
TEST_F(TextObjectFunctions, LinesOfText) {
    Run("TextSet('Sign', 'abc abc')");
    EXPECT_EQ(Run("local t = TextGetLines('Sign') return #t .. '[' .. t[1] .. ']'"), "1[]");
    EXPECT_EQ(Run("return TextGetNumLines('Sign')"), "1");
    EXPECT_EQ(Run("local t = TextGetLines('Sign', '') return #t"), "1");
    Run("TextSetWidth('Sign', 0.45)");
    EXPECT_EQ(Run("local t = TextGetLines('Sign', 'abc abc abc') return table.concat(t, '|')"),
              "abc |abc |abc");
    EXPECT_EQ(Run("return TextGetNumLines('Sign', 'abc abc abc')"), "3");
    // Nothing at all without a text object; 0 lines counted.
    EXPECT_EQ(Run("return select('#', TextGetLines('nobody'))"), "0");
    EXPECT_EQ(Run("return TextGetNumLines('nobody', 'abc')"), "0");
    EXPECT_EQ(Run("return TextGetLineHeight('Sign')"), "10");
    EXPECT_EQ(Run("return TextGetLineHeight('nobody')"), "0");
}

// Width and height: the given text, or the object's own text for a missing or empty argument; the height
// is the magnitude of what the layout measures (a line less than the lines, in font heights).
TEST_F(TextObjectFunctions, Measures) {
    // Every glyph of the test font advances 10 units.
    Run("TextSet('Sign', 'ab')");
    struct Case {
        const char* mCall;
        const char* mResult;
    };
    const Case cases[] = {
        {"TextGetWidth('Sign')", "20"},
        {"TextGetWidth('Sign', '')", "20"},
        {"TextGetWidth('Sign', 'abcabc')", "60"},
        {"TextGetHeight('Sign')", "10"},
        {"TextGetHeight('Sign', '')", "10"},
        {"TextGetHeight('Sign', 'a\\nb')", "0"},
        {"TextGetHeight('Sign', 'a\\nb\\nc\\nd')", "20"},
        {"TextGetWidth('nobody', 'abc')", "0"},
        {"TextGetHeight('nobody')", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("return ") + c.mCall), c.mResult) << c.mCall;
}

// Pages: counted after layout, their bounds read for pages inside the list only, the current page moved only
// to a page that exists.
TEST_F(TextObjectFunctions, PagesAndTheirBounds) {
    // Two lines to a page, one word to a line: three words make two pages.
    SetKey(mpSign, "Text Max Lines To Display", int32_t(2));
    Run("TextSetWidth('Sign', 0.45) TextSet('Sign', 'abc abc abc')");
    EXPECT_EQ(Run("return TextGetNumPages('Sign')"), "2");
    EXPECT_EQ(Run("return TextGetCurPage('Sign')"), "0");
    EXPECT_EQ(Run("return TextGetPageStart('Sign', 0)"), "0");
    EXPECT_EQ(Run("return TextGetPageEnd('Sign', 0) == TextGetPageStart('Sign', 1) - 1"), "true");
    EXPECT_EQ(Run("return TextGetPageStart('Sign', 1)"), "8");
    EXPECT_EQ(Run("return TextGetPageEnd('Sign', 1)"), "10");
    // The page is rounded to the nearest, as the script language makes integers of numbers (NaN makes
    // no page).
    EXPECT_EQ(Run("return TextGetPageStart('Sign', 0.6)"), "8");
    EXPECT_EQ(Run("return TextGetPageEnd('Sign', 0.4)"), Run("return TextGetPageEnd('Sign', 0)"));
    for (const char* outside : {"2", "-1", "1e30", "0/0", "1.5"})
        EXPECT_EQ(Run(std::string("return TextGetPageStart('Sign', ") + outside + ")"), "nil") << outside;
    EXPECT_EQ(Run("return TextGetPageEnd('Sign', 2)"), "nil");

    Run("TextSetCurPage('Sign', 2)");
    EXPECT_EQ(Run("return TextGetCurPage('Sign')"), "0");
    Run("TextSetCurPage('Sign', -1)");
    EXPECT_EQ(Run("return TextGetCurPage('Sign')"), "0");
    Run("TextSetCurPage('Sign', 1.9)");
    EXPECT_EQ(Run("return TextGetCurPage('Sign')"), "1");

    for (const char* query : {"TextGetNumPages", "TextGetCurPage", "TextGetPageStart", "TextGetPageEnd"})
        EXPECT_EQ(Run(std::string("return ") + query + "('nobody', 0)"), "nil") << query;
    EXPECT_EQ(ScriptErrors(), 0u);
}

// The reveal: without a bound controller TextAdvancePage answers false and changes nothing; a made
// controller carries the agent's name and a second one takes the first one's place; a script's controller
// binds.
TEST_F(TextObjectFunctions, RevealController) {
    SetKey(mpSign, "Text Max Lines To Display", int32_t(2));
    Run("TextSetWidth('Sign', 0.45) TextSet('Sign', 'abc abc abc')");
    EXPECT_EQ(Run("return TextAdvancePage('Sign')"), "false");
    EXPECT_EQ(TextOf(mpSign)->GetCurPage(), 0);
    EXPECT_EQ(Run("return TextAdvancePage('nobody')"), "false");

    EXPECT_EQ(Run("first = TextCreatePlaybackController('Sign') return first ~= nil"), "true");
    PlaybackController* const first = TextOf(mpSign)->GetPlaybackController();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), Symbol("ScriptTextPBC_Sign"));
    EXPECT_EQ(first->GetLength(), 0.0f);
    EXPECT_EQ(Run("second = TextCreatePlaybackController('Sign') return first ~= second"), "true");
    EXPECT_NE(TextOf(mpSign)->GetPlaybackController(), first);
    EXPECT_EQ(Run("return TextCreatePlaybackController('nobody')"), "nil");

    // A controller revealing the text over 2 seconds, at its start: the advance shows the first page whole.
    Run("ControllerSetLength(second, 2) TextSetPlaybackController('Sign', first)");
    EXPECT_EQ(TextOf(mpSign)->GetPlaybackController(), first);
    Run("TextSetPlaybackController('Sign', nil)");
    EXPECT_EQ(TextOf(mpSign)->GetPlaybackController(), first);
    first->SetLength(2.0f);
    EXPECT_EQ(Run("return TextAdvancePage('Sign')"), "true");
    EXPECT_NEAR(first->GetTime(), 2.0f * 8.0f / 11.0f, 1e-4f);
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A refused advance leaves the page it found: without a bound controller the reader stays on the page
// the script turned to, instead of being sent back to the first one.
TEST_F(TextObjectFunctions, AdvanceWithoutControllerKeepsThePage) {
    SetKey(mpSign, "Text Max Lines To Display", int32_t(2));
    Run("TextSetWidth('Sign', 0.45) TextSet('Sign', 'abc abc abc')");
    EXPECT_EQ(Run("return TextGetNumPages('Sign')"), "2");
    Run("TextSetCurPage('Sign', 1)");
    EXPECT_EQ(Run("return TextGetCurPage('Sign')"), "1");
    EXPECT_EQ(Run("return TextAdvancePage('Sign')"), "false");
    EXPECT_EQ(Run("return TextGetCurPage('Sign')"), "1");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// The two switches of the text renderer.
TEST_F(TextObjectFunctions, RendererSwitches) {
    Run("TextRenderEmptyChars(true)");
    EXPECT_TRUE(RenderObject_Text::GetRenderEmptyChars());
    Run("TextRenderEmptyChars(false)");
    EXPECT_FALSE(RenderObject_Text::GetRenderEmptyChars());
    Run("TextRefreshRenderedText()");
    EXPECT_EQ(RenderObject_Text::GetRefreshFrame(), GetFrameNumber());
}

} // namespace cvtest
