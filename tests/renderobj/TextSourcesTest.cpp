// The order of a text object's sources: a loading dialog resource alone decides, a dialog graph is asked
// when it does not load, and the "Text String" shows when neither gives text.
#include <gtest/gtest.h>

#include "render/objects/TextSources.h"

namespace {

TextSourceLookup FindDialogText(std::string_view resource, std::string_view name, std::string& text) {
    if (resource != "intro.dlog") {
        return TextSourceLookup::eNotLoaded;
    }
    if (name != "greeting") {
        return TextSourceLookup::eNotFound;
    }
    text = "Hello";
    return TextSourceLookup::eFound;
}

TextSourceLookup FindDlgNodeText(std::string_view dlg, std::string_view node, std::string& text) {
    if (dlg != "talk.dlg") {
        return TextSourceLookup::eNotLoaded;
    }
    if (node != "line1") {
        return TextSourceLookup::eNotFound;
    }
    text = "From the graph";
    return TextSourceLookup::eFound;
}

class TextSources : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = gTextSourceHooks;
        gTextSourceHooks.FindDialogText = FindDialogText;
        gTextSourceHooks.FindDlgNodeText = FindDlgNodeText;
    }
    void TearDown() override { gTextSourceHooks = mSaved; }
    TextSourceHooks mSaved;
};

} // namespace

TEST_F(TextSources, Precedence) {
    struct Case {
        TextSource source;
        std::string shown;
    };
    const Case cases[] = {
        {{"", "", "", ""}, "Sign"},
        {{"intro.dlog", "greeting", "talk.dlg", "line1"}, "Hello"},
        // The resource loads but names nothing: the graph is not asked.
        {{"intro.dlog", "missing", "talk.dlg", "line1"}, "Sign"},
        {{"gone.dlog", "greeting", "talk.dlg", "line1"}, "From the graph"},
        {{"", "", "talk.dlg", ""}, "Sign"},
        {{"", "", "talk.dlg", "other"}, "Sign"},
    };
    const std::string textValue = "Sign";
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseDisplayText(ResolveTextSource(c.source), textValue), c.shown)
            << c.source.mDialogTextName;
    }
}

TEST_F(TextSources, NoLookupsInstalledShowsTheString) {
    gTextSourceHooks = TextSourceHooks{};
    EXPECT_EQ(ResolveTextSource({"intro.dlog", "greeting", "talk.dlg", "line1"}), "");
}
