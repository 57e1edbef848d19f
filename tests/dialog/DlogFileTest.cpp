// The ".dlog" body of a Dlg resource: an empty resource's bytes, a graph of the real kinds written and
// read back node by node with its indexes rebuilt, duplicate ids, the external language database, and
// damaged files that fail once and leave the resource empty.
#include "dialog/Dlg.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "object/MetaOperationData.h"
#include "object/PropertySet.h"
#include "object/RuntimePropertySets.h"
#include "tests/dialog/DlgKindsTestSupport.h"
#include "tests/dialog/DlgTestKinds.h"
#include "tests/logic/LogicTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dlgkinds::KindsWorld;

// Folder "main" with folder child "fc": start -> exchange -> choices -> exit; the choices' "c1" leads to
// "bye", "c2" is empty; a pre-choice child leads to a text node.
struct DlogGraph {
    Dlg dlg;
    DlgNodeChoices* choices = nullptr;

    DlogGraph() {
        dlg.mDlgObjID = DlgObjID("intro");
        dlg.mName = "Intro.dlog";
        dlg.mDefFolderID = DlgObjID("main");
        auto* const folder = new DlgFolder;
        folder->mDlgObjID = DlgObjID("main");
        folder->mName = Symbol("Main");
        dlg.AppendFolder(folder);
        DlgFolderChild* const head = dlgtest::AddChild<DlgFolderChild>(*folder, "fc");
        auto* const start = dlgtest::AddNode<DlgNodeStart>(dlg, "start");
        auto* const exchange = dlgtest::AddNode<DlgNodeExchange>(dlg, "hello");
        DlgLine& line = exchange->GetOrCreateLines()->mLines[1];
        line.miUniqueID = 1;
        line.mLangResProxy.mID = 17;
        exchange->mEntries.PushBack({1, DlgNodeExchange::Entry::eLine});
        choices = dlgtest::AddNode<DlgNodeChoices>(dlg, "ask");
        auto* const exit = dlgtest::AddNode<DlgNodeExit>(dlg, "end");
        auto* const bye = dlgtest::AddNode<DlgNodeExit>(dlg, "bye");
        auto* const text = dlgtest::AddNode<DlgNodeText>(dlg, "aside");
        DlgChoice* const c1 = dlgtest::AddChild<DlgChoice>(choices->mChoices, "c1");
        dlgtest::AddChild<DlgChoice>(choices->mChoices, "c2");
        DlgChoicesChildPre* const pre = dlgtest::AddChild<DlgChoicesChildPre>(choices->mPreChoice, "pre");
        dlgtest::MakeChain(*head, {start, exchange, choices, exit});
        dlgtest::MakeChain(*c1, {bye});
        dlgtest::MakeChain(*pre, {text});
        choices->SetChildSetParents();
        dlg.RebuildOwnerIndex();
    }
};

Dlg* ReadDlg(std::vector<uint8_t> bytes, Dlg& into, bool* ok = nullptr) {
    const bool read = cvtest::ReadDescribed(std::move(bytes), into);
    if (ok)
        *ok = read;
    return read ? &into : nullptr;
}

// No folders and no nodes: the members, then two 4-byte zeros; the default folder id takes a 16-byte
// block (a 12-byte Symbol inside).
TEST(DlogFile, EmptyResource) {
    KindsWorld world;
    Dlg dlg;
    dlg.mName = "Empty.dlog";
    dlg.mDefFolderID = DlgObjID("nowhere");
    const std::vector<uint8_t> body = cvtest::PlainBody(cvtest::WriteDescribedChecked(dlg));
    std::vector<uint8_t> members;
    {
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenWrite(s, members, cvtest::Format::Plain));
        ASSERT_NE(DefaultMetaOperation_Serialize(&dlg, GetMetaClassDescription<Dlg>(), nullptr, &s),
                  eMetaOp_Fail);
        ASSERT_TRUE(s.Close());
    }
    std::vector<uint8_t> expected = cvtest::PlainBody(members);
    expected.insert(expected.end(), 8, 0);
    EXPECT_EQ(body, expected);
    const long id = dlgkinds::FindU32(body, uint32_t(DlgObjID("nowhere").mID.GetCRC()));
    ASSERT_GE(id, 4);
    EXPECT_EQ(dlgkinds::FindU32(std::vector<uint8_t>(body.begin() + id - 4, body.begin() + id), 16), 0);
    EXPECT_EQ(dlgkinds::FindU32(std::vector<uint8_t>(body.begin() + id + 8, body.begin() + id + 12), 0), 0);
}

// Written and read back: the same folders, children and nodes in order, with their ids, names, links,
// flags and chain-context types; the indexes answer again; child sets' parents are the null id of type 1.
TEST(DlogFile, GraphRoundTrip) {
    KindsWorld world;
    DlogGraph graph;
    Dlg read;
    read.mFolders.PushBack(Ptr<DlgFolder>(new DlgFolder)); // replaced by the read
    ASSERT_NE(ReadDlg(cvtest::WriteDescribedChecked(graph.dlg), read), nullptr);
    EXPECT_EQ(read.mDlgObjID, DlgObjID("intro"));
    EXPECT_EQ(read.mDefFolderID, DlgObjID("main"));
    ASSERT_EQ(read.GetNumFolders(), 1);
    ASSERT_EQ(read.GetFolder(0)->GetNumChildren(), 1);
    EXPECT_EQ(read.GetFolder(0)->GetChild(0)->mLink.GetTarget(), DlgObjID("start"));
    ASSERT_EQ(read.mNodes.GetSize(), graph.dlg.mNodes.GetSize());
    for (int i = 0; i < read.mNodes.GetSize(); ++i) {
        const DlgNode& a = *graph.dlg.mNodes[i];
        const DlgNode& b = *read.mNodes[i];
        EXPECT_EQ(b.GetTypeID(), a.GetTypeID()) << i;
        EXPECT_EQ(b.mDlgObjID, a.mDlgObjID) << i;
        EXPECT_EQ(b.mName, a.mName) << i;
        EXPECT_EQ(b.mPrev.GetTarget(), a.mPrev.GetTarget()) << i;
        EXPECT_EQ(b.mNext.GetTarget(), a.mNext.GetTarget()) << i;
        EXPECT_EQ(b.mNext.mRequiredCCType, a.mNext.mRequiredCCType) << i;
        EXPECT_EQ(b.mFlags.mFlags, a.mFlags.mFlags) << i;
        EXPECT_EQ(b.mChainContextTypeID, a.mChainContextTypeID) << i;
    }
    EXPECT_EQ(read.FindNode(DlgObjID("hello"))->mChainContextTypeID, 2);
    EXPECT_EQ(read.FindNodeByName(Symbol("aside"))->mChainContextTypeID, 3);
    auto* const choices = dynamic_cast<DlgNodeChoices*>(read.FindNode(DlgObjID("ask")));
    ASSERT_NE(choices, nullptr);
    EXPECT_TRUE(choices->mChoices.mParent.GetTarget().IsNull());
    EXPECT_EQ(choices->mChoices.mParent.mRequiredCCType, 1);
    EXPECT_EQ(read.GetOwnerNodeID(DlgObjID("c2")), DlgObjID("ask"));
    EXPECT_EQ(read.FindChild(DlgObjID("pre")), choices->GetPreChoice());
    DlgFolder* folder = nullptr;
    EXPECT_TRUE(read.FindOwner(DlgObjID("fc"), nullptr, &folder));
    EXPECT_EQ(folder, read.GetFolder(0));
    auto* const exchange = dynamic_cast<DlgNodeExchange*>(read.FindNode(DlgObjID("hello")));
    ASSERT_NE(exchange, nullptr);
    ASSERT_NE(exchange->GetLine(1), nullptr);
    EXPECT_EQ(exchange->GetLine(1)->mLangResProxy.mID, 17u);
    EXPECT_EQ(read.FindChainFirstNode(DlgObjID("end")), read.FindNode(DlgObjID("start")));
}

// Two nodes of one id both stay; the id answers the later one.
TEST(DlogFile, DuplicateIDsAnswerTheLater) {
    KindsWorld world;
    Dlg dlg;
    dlgtest::AddNode<DlgNodeExit>(dlg, "same")->mName = Symbol("first");
    dlgtest::AddNode<DlgNodeMarker>(dlg, "same")->mName = Symbol("second");
    Dlg read;
    ASSERT_NE(ReadDlg(cvtest::WriteDescribedChecked(dlg), read), nullptr);
    ASSERT_EQ(read.mNodes.GetSize(), 2);
    EXPECT_EQ(read.FindNode(DlgObjID("same"))->mName, Symbol("second"));
    EXPECT_EQ(read.FindNodeByName(Symbol("first"))->GetTypeID(), 5);
}

// With bit 2 the database of the game language is loaded and the embedded one leaves the list.
TEST(DlogFile, ExternalLanguageDatabase) {
    KindsWorld world;
    logictest::LogicWorld engine;
    GameEngine::GetPreferences()->SetKeyValue(kPropKeyGameLanguage, String("German"));
    LanguageDB german;
    german.mFlags.mFlags = 0x20;
    ASSERT_TRUE(world.WriteObject("intro_german.landb", german));
    Dlg dlg;
    dlg.mName = "Intro.dlog";
    dlg.mFlags.mFlags = kDlgFlag_ExternalLangDB;
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(dlg);
    Dlg read;
    read.mName = "Intro.dlog";
    const int32_t listed = LanguageDB::GetListedCount();
    ASSERT_NE(ReadDlg(bytes, read), nullptr);
    EXPECT_EQ(std::string(read.mhExternalLangDB.GetObjectName().c_str()), "intro_german.landb");
    ASSERT_NE(read.GetLangDB(), &read.mLangDB);
    EXPECT_EQ(read.GetLangDB()->mFlags.mFlags, 0x20u);
    // The embedded one left, the loaded one joined.
    EXPECT_EQ(LanguageDB::GetListedCount(), listed);
}

// Damaged files fail with one console error and leave nothing: a node count past the end, a tag of no
// type, a tag of a type that is no node, a block cut short.
TEST(DlogFile, DamagedFilesFail) {
    KindsWorld world;
    DlogGraph graph;
    const std::vector<uint8_t> whole = cvtest::WriteDescribedChecked(graph.dlg);
    // The node count stands right before the first node's tag.
    const uint32_t startTag = uint32_t(Symbol("DlgNodeStart").GetCRC());
    const std::vector<uint8_t> body = cvtest::PlainBody(whole);
    const long bodyAt = long(whole.size() - body.size());
    const long tag = dlgkinds::FindU32(body, startTag);
    ASSERT_GE(tag, 4);
    EXPECT_EQ(dlgkinds::FindU32(std::vector<uint8_t>(body.begin() + tag - 4, body.begin() + tag), 6), 0);
    auto changed = [&](long at, uint32_t value) {
        std::vector<uint8_t> bytes = whole;
        for (int i = 0; i < 4; ++i)
            bytes[bodyAt + at + i] = uint8_t(value >> (8 * i));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"node count past the end", changed(tag - 4, 100000)},
        {"unknown tag", changed(tag, 0x12345678)},
        {"truncated node", std::vector<uint8_t>(whole.begin(), whole.end() - 30)},
        {"truncated members", std::vector<uint8_t>(whole.begin(), whole.begin() + bodyAt + 30)},
    };
    for (const Case& c : cases) {
        Dlg read;
        const cvtest::ConsoleErrorCount errors;
        bool ok = true;
        ReadDlg(c.bytes, read, &ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(errors.Errors(), 1) << c.what;
        EXPECT_EQ(read.mNodes.GetSize(), 0) << c.what;
        EXPECT_EQ(read.GetNumFolders(), 0) << c.what;
        EXPECT_EQ(read.FindNode(DlgObjID("start")), nullptr) << c.what;
    }
}

} // namespace

namespace {

// Any one byte changed reads, or fails leaving the resource empty.
TEST(DlogFile, EveryChangedByteReadsOrFails) {
    KindsWorld world;
    DlogGraph graph;
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(graph.dlg);
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::vector<uint8_t> changed = bytes;
        changed[at] ^= 0xA5;
        Dlg read;
        bool ok = false;
        ReadDlg(changed, read, &ok);
        if (!ok) {
            EXPECT_EQ(read.mNodes.GetSize() + read.GetNumFolders(), 0) << at;
        }
    }
}

} // namespace

namespace {

// The names of the run-time property sets in memory (the ones save games store).
std::vector<std::string> RuntimeSetNames() {
    DCArray<Handle<PropertySet>> sets;
    CollectRuntimePropertySets(sets);
    std::vector<std::string> names;
    for (const Handle<PropertySet>& set : sets)
        names.push_back(set.GetObjectName().c_str());
    return names;
}

// A logic node's rule binds its state set after the file once the whole file has read; a file refused
// after that node was read makes no state set.
TEST(DlogFile, EmbeddedRulesBindOnlyWhenTheFileReads) {
    KindsWorld world;
    Dlg dlg;
    dlg.mName = "doors.dlog";
    auto* const logic = dlgtest::AddNode<DlgNodeLogic>(dlg, "logic");
    logic->mRule.mName = String("Door.Open");
    dlgtest::AddNode<DlgNodeExit>(dlg, "end");
    dlg.RebuildOwnerIndex();
    const std::vector<uint8_t> whole = cvtest::WriteDescribedChecked(dlg);
    // The exit node, the last, is cut short.
    world.WriteBytes("cut.dlog", std::vector<uint8_t>(whole.begin(), whole.end() - 20));
    world.WriteBytes("doors.dlog", whole);

    EXPECT_EQ(Handle<Dlg>(String("cut.dlog")).GetObject(), nullptr);
    for (const std::string& name : RuntimeSetNames())
        EXPECT_EQ(name.find("cut:"), std::string::npos) << name;

    Dlg* const read = Handle<Dlg>(String("doors.dlog")).GetObject();
    ASSERT_NE(read, nullptr);
    const std::vector<std::string> names = RuntimeSetNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "doors:  dooropen"), names.end());
    const auto* const node = dynamic_cast<DlgNodeLogic*>(read->FindNode(DlgObjID("logic")));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->mRule.GetStateProps().GetObject(), nullptr);
    bool inactive = true;
    EXPECT_TRUE(node->mRule.GetStateProps().GetObject()->GetKeyValue(Symbol("Inactive"), inactive));
    EXPECT_FALSE(inactive);
}

} // namespace
