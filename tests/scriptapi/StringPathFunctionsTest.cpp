// The symbol and path-string functions driven by scripts: symbols compared by value with case folded,
// and a path's folder and file name split at the last '\' (or, without one, the last '/').
#include "tests/scriptapi/ScriptApiFixture.h"

#include <gmock/gmock.h>

namespace {

using StringPathFunctions = cvtest::ScriptApiTest;

} // namespace

// '\' wins over a later '/'; a number counts as its text, anything else as the empty text.
TEST_F(StringPathFunctions, PathAndFilename) {
    struct Case {
        const char* argument;
        const char* path;
        const char* filename;
    };
    const Case cases[] = {
        {"'a\\\\b/c.txt'", "a\\", "b/c.txt"},
        {"'a/b\\\\c.txt'", "a/b\\", "c.txt"},
        {"'a/b/c.txt'", "a/b/", "c.txt"},
        {"'c.txt'", "", "c.txt"},
        {"'dir\\\\'", "dir\\", ""},
        {"''", "", ""},
        {"12.5", "", "12.5"},
        {"nil", "", ""},
        {"{}", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Eval(std::string("return StringPath(") + c.argument + ")"), c.path) << c.argument;
        EXPECT_EQ(Eval(std::string("return StringFilename(") + c.argument + ")"), c.filename) << c.argument;
    }
}

// Strings hash with case folded, so "Abc" and "abc" are one symbol; a symbol object compares by its
// value; the second argument of SymbolStringCompare is text only.
TEST_F(StringPathFunctions, SymbolCompare) {
    PropertySet* const set = AddPropertySet("hero.prop");
    set->SetKeyValue<float>(Symbol("Walk Speed"), 1.0f);
    Expose(set->GetHandleObjectInfo(), GetMetaClassDescription<HandleObjectInfo>(), "hero");
    // A symbol object: the set's only key.
    Eval("key = PropertyGetKeys(hero)[1]");
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"SymbolCompare('Abc', 'abc')", "true"},
        {"SymbolCompare('abc', 'abd')", "false"},
        {"SymbolCompare(5, '5')", "true"},
        {"SymbolCompare('', nil)", "true"},
        {"SymbolCompare(key, 'WALK SPEED')", "true"},
        {"SymbolCompare('walk speed', key)", "true"},
        {"SymbolCompare(key, 'Walk')", "false"},
        {"SymbolStringCompare(key, 'walk Speed')", "true"},
        {"SymbolStringCompare('walk speed', key)", "false"},
        {"SymbolStringCompare('Abc', 'aBC')", "true"},
        {"SymbolStringCompare('abc', 'abd')", "false"},
        {"SymbolStringCompare('', {})", "true"},
        {"SymbolStringCompare('7', 7)", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(std::string("return ") + c.call), c.result) << c.call;
}
