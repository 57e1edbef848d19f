// The language database functions from scripts over a started engine: a line's text by id, with its
// director's comments stripped as the argument or, without it, the preference says.
#include "tests/scriptapi/StartedEngineTest.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "lang/LanguageDatabase.h"
#include "object/PropertySet.h"
#include "tests/object/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace cvtest {
namespace {

// The game holds "english.langdb" with lines 1 and 2.
class LanguageFunctions : public StartedEngineTest {
protected:
    void PrepareGame() override {
        LanguageDatabase database;
        database.mLanguageResources[1].mId = 1;
        database.mLanguageResources[1].mText = "  Hello [smiles] there {waves} ";
        database.mLanguageResources[2].mId = 2;
        database.mLanguageResources[2].mText = "Second";
        bool ok = false;
        const std::vector<uint8_t> bytes = WriteDescribed(database, ok);
        ASSERT_TRUE(ok);
        Temp().WriteFile("game/Pack/default/english.langdb", std::string(bytes.begin(), bytes.end()));
    }
};

} // namespace

TEST_F(LanguageFunctions, TextFromId) {
    struct Case {
        const char* mCall;
        const char* mText;
    };
    const Case cases[] = {
        // Without the argument: the preference, true when missing.
        {"LanguageGetTextFromID('english', 1)", "Hello there"},
        {"LanguageGetTextFromID('english', 1, true)", "Hello there"},
        {"LanguageGetTextFromID('english', 1, false)", "  Hello [smiles] there {waves} "},
        // nil is given, and false.
        {"LanguageGetTextFromID('english', 1, nil)", "  Hello [smiles] there {waves} "},
        {"LanguageGetTextFromID('english.langdb', 2.9)", "Second"},
        {"LanguageGetTextFromID('english', 3)", ""},
        {"LanguageGetTextFromID('klingon', 1)", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("return ") + c.mCall), c.mText) << c.mCall;

    GameEngine::GetPreferences()->SetKeyValue(kPropKeyStripDirectorsComments, false);
    EXPECT_EQ(Run("return LanguageGetTextFromID('english', 1)"), "  Hello [smiles] there {waves} ");
    EXPECT_EQ(Run("return LanguageGetTextFromID('english', 1, true)"), "Hello there");
}

} // namespace cvtest
