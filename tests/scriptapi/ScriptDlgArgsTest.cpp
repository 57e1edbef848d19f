// What the Dlg script functions share: node references resolved by id and by name (nodes before child
// entries, ids never taken for names), and the node table with its kind's class name for nodes and child
// entries.
#include <filesystem>
#include <string>

#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "script/lua/Lua.h"
#include "script/ScriptValues.h"
#include "scriptapi/ScriptDlgArgs.h"
#include "tests/scriptapi/DlgScriptFixture.h"
#include "tests/support/TestPaths.h"

namespace {

class ScriptDlgArgs : public dlgscript::DlgScriptTest {
protected:
    // "twin" is a node and also the name of the choice "choice" of "ask"; "case" is a case of "cond"
    // named "lonely", which no node is called.
    ScriptDlgArgs() {
        Add<DlgNodeNotes>("twin");
        DlgNodeChoices* const ask = Add<DlgNodeChoices>("ask");
        AddChild<DlgChoice>(ask->mChoices, *ask, "choice", "twin")->mName = Symbol("twin");
        DlgNodeConditional* const cond = Add<DlgNodeConditional>("cond");
        AddChild<DlgConditionalCase>(cond->mCases, *cond, "case", "twin")->mName = Symbol("lonely");
    }
    // What the reference at the top of the stack names: "node <id text>", "child <id text>" or "none".
    std::string Resolve(const std::string& reference, const Handle<Dlg>& dlg) {
        Push(reference);
        DlgNode* node = reinterpret_cast<DlgNode*>(1);
        DlgChild* child = reinterpret_cast<DlgChild*>(1);
        ScriptArgToDlgNode(L, lua_gettop(L), dlg, node, child);
        lua_pop(L, 1);
        EXPECT_FALSE(node && child);
        for (const char* id : {"twin", "ask", "cond"})
            if (node && node->mDlgObjID == DlgObjID(id))
                return std::string("node ") + id;
        for (const char* id : {"choice", "case"})
            if (child && child->mDlgObjID == DlgObjID(id))
                return std::string("child ") + id;
        return node || child ? "something else" : "none";
    }
};

TEST_F(ScriptDlgArgs, ReferencesResolveToANodeOrAChild) {
    const struct {
        std::string reference;
        const char* names;
    } cases[] = {
        {"'TWIN'", "node twin"},
        {"'lonely'", "child case"},
        {"'\" .. \"'", "none"},
        {"''", "none"},
        {"'" + Ref("ask") + "'", "node ask"},
        {"'" + Ref("choice") + "'", "child choice"},
        {"'" + Ref("case") + "'", "child case"},
        {"'dlg_id: '", "none"},
        {"'dlg_id: 12'", "none"},
        {"'dlg_id: " + std::to_string(DlgObjID::Null().GetValue()) + "'", "none"},
        {"'dlg_id: 99999999999999999999999'", "none"},
        {"'" + Ref("ask") + "xyz'", "node ask"},
        {"'choice'", "none"},
        {"7", "none"},
        {"nil", "none"},
        {"{}", "none"},
        {"true", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Resolve(c.reference, mhDlg), c.names) << c.reference;
    EXPECT_EQ(Resolve("'twin'", Handle<Dlg>()), "none") << "no Dlg";
    EXPECT_EQ(Resolve("'twin'", ScriptArgToDlg(L, lua_gettop(L) + 1)), "none") << "nothing given";
}

// The Dlg is had (loaded from its file) before the reference is looked at, so a reference that names
// nothing, whatever its kind, still leaves the Dlg loaded.
TEST_F(ScriptDlgArgs, TheDlgLoadsWhateverTheReference) {
    CopyFileIn(cvtest::GameFolder::ePack,
               (std::filesystem::path(cvtest::TestPath(CV_DEMO_MADE)) / "intro.dlog").string(), "intro.dlog");
    for (const char* reference : {"{}", "nil", "true", "'nobody'", "'dlg_id: 12'", "7"}) {
        const Handle<Dlg> intro = ScriptArgToDlg(L, (Push("'intro'"), lua_gettop(L)));
        lua_pop(L, 1);
        HandleObjectInfo* const entry = intro.GetHandleObjectInfo();
        ASSERT_NE(entry, nullptr);
        entry->Unload();
        ASSERT_EQ(entry->mpObject, nullptr) << reference;
        EXPECT_EQ(Resolve(reference, intro), "none") << reference;
        EXPECT_NE(entry->mpObject, nullptr) << reference;
    }
}

// The Dlg argument: a name with any extension, or the Dlg's script object; anything else is empty.
TEST_F(ScriptDlgArgs, DlgArgumentCompletesTheExtension) {
    for (const char* name : {"'talk'", "'talk.dlog'", "'TALK.anm'"}) {
        Push(name);
        EXPECT_EQ(ScriptArgToDlg(L, lua_gettop(L)).GetObject(), mDlg) << name;
        lua_pop(L, 1);
    }
    ScriptPushDlgObject(L, mhDlg);
    EXPECT_EQ(ScriptArgToDlg(L, lua_gettop(L)).GetObject(), mDlg) << "its script object";
    lua_pop(L, 1);
    Push("{}");
    EXPECT_TRUE(ScriptArgToDlg(L, lua_gettop(L)).IsEmpty());
    lua_pop(L, 1);
}

// The node table: both id keys with the reference string, the Dlg's object, the kind's class name (a
// symbol) of a node or of a child entry.
TEST_F(ScriptDlgArgs, NodeTableOfNodesAndChildren) {
    const struct {
        const char* id;
        const char* type;
    } cases[] = {{"twin", "Notes"},
                 {"ask", "Choices"},
                 {"cond", "Conditional"},
                 {"choice", "Choice"},
                 {"case", "Case"}};
    ScriptPushDlgObject(L, mhDlg);
    lua_setglobal(L, "dlog");
    EXPECT_EQ(Eval("return type(dlog)"), "table");
    for (const auto& c : cases) {
        ScriptPushDlgNodeTable(L, DlgObjID(c.id), mhDlg);
        lua_setglobal(L, "node");
        EXPECT_EQ(Eval("return node['Node ID']"), Ref(c.id)) << c.id;
        EXPECT_EQ(Eval("return node.NodeID"), Ref(c.id)) << c.id;
        EXPECT_EQ(Eval("return node.Dlog == dlog"), "true") << c.id;
        Push("node.Type");
        EXPECT_EQ(ScriptArgToSymbol(L, lua_gettop(L)), Symbol(c.type)) << c.id;
        lua_pop(L, 1);
        EXPECT_EQ(Eval("return type(node.Type)"), "table") << c.id;
    }
}

} // namespace
