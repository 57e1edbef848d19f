// The Dlg resource over a graph built in memory: lookups of nodes, owners and children, the walk back to a
// chain's first node and its broken-chain report, the downstream walk and chain-context types, cycles
// that end both walks, the inspection operations, the process-wide list, the project id and the external
// language database.
#include "dialog/Dlg.h"

#include "app/GameEngine.h"
#include "foundation/Set.h"
#include "object/PropertySet.h"
#include "script/LanguageResProxy.h"
#include "tests/dialog/DlgTestKinds.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dlgtest::SmallGraph;

// Every test here makes one before it builds any Dlg, so the class descriptions are registered by
// the time graph objects are made.
struct DlgGraphWorld : cvtest::LangWorld {
    DlgGraphWorld() { RegisterDlgDescriptions(); }
};

// Turns ids back into readable names by building an id from each known text and comparing. The
// result has one entry per id, in the same order, so a whole walk can be compared with a plain
// list. A graph object used in such a comparison needs its text in kKnown.
std::vector<std::string> Names(const DCArray<DlgObjID>& ids) {
    static const char* const kKnown[] = {"intro", "folderA", "folderB", "fa1",   "fb1",
                                         "start", "choices", "exit",    "line1", "deep",
                                         "line3", "text",    "ch1",     "ch2",   "ch3"};
    std::vector<std::string> names;
    for (const DlgObjID& id : ids) {
        // An id outside the table stays in the list as "?", so an unexpected object fails the
        // comparison instead of vanishing from it.
        std::string name = "?";
        for (const char* known : kKnown)
            if (DlgObjID(known) == id)
                name = known;
        names.push_back(name);
    }
    return names;
}
using NameList = std::vector<std::string>;

// The graph these tests rely on: folder child fa1 leads to start, then choices, then exit. The
// container choices holds ch1 (leading to line1, then deep), ch2 (no chain) and ch3 (leading to
// line3). The node text stands apart from that chain, and fb1 belongs to folderB.
TEST(DlgResourceGraph, Lookups) {
    DlgGraphWorld world;
    SmallGraph g;
    Dlg& dlg = g.dlg;
    EXPECT_EQ(dlg.FindNode(DlgObjID("deep")), g.deep);
    // ch1 is in the graph, but as a child; FindNode answers for nodes alone.
    EXPECT_EQ(dlg.FindNode(DlgObjID("ch1")), nullptr);
    // The node's id text is "line3": lookup by name ignores letter case.
    EXPECT_EQ(dlg.FindNodeByName(Symbol("LINE3")), g.line3);
    EXPECT_EQ(dlg.GetNodePrevID(DlgObjID("deep")), DlgObjID("line1"));
    // An unknown id gives the null id, the same answer as for an object without a predecessor.
    EXPECT_EQ(dlg.GetNodePrevID(DlgObjID("nobody")), DlgObjID::Null());

    // A folder child is owned by its folder: FindOwner is true, yet it has no owner node.
    DlgNode* node = g.start;
    DlgFolder* folder = nullptr;
    EXPECT_TRUE(dlg.FindOwner(DlgObjID("fa1"), &node, &folder));
    // node held start before the call, so null here shows that FindOwner resets the output that
    // does not apply.
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(folder, g.folderA);
    EXPECT_EQ(dlg.GetOwnerNodeID(DlgObjID("fa1")), DlgObjID::Null());
    EXPECT_TRUE(dlg.FindOwner(DlgObjID("ch3"), &node, &folder));
    EXPECT_EQ(node, g.choices);
    // The reverse case: folder still held folderA from the call above and has to be reset when the
    // owner is a node.
    EXPECT_EQ(folder, nullptr);
    EXPECT_EQ(dlg.GetOwnerNodeID(DlgObjID("ch3")), DlgObjID("choices"));
    // fa1 links to start, but a link is not ownership: a node in a chain has no owner.
    EXPECT_FALSE(dlg.FindOwner(DlgObjID("start"), &node, &folder));

    EXPECT_EQ(dlg.FindChild(DlgObjID("ch2")), g.choices->mChoices.GetChild(1));
    EXPECT_EQ(dlg.FindChild(DlgObjID("fb1")), g.folderB->GetChild(0));
    EXPECT_EQ(dlg.FindChild(DlgObjID("start")), nullptr);
    EXPECT_EQ(dlg.FindChildByName(Symbol("ch3")), g.choices->mChoices.GetChild(2));
    // Folder children are not searched by name: only container nodes are.
    EXPECT_EQ(dlg.FindChildByName(Symbol("fa1")), nullptr);

    // A start value that no lookup gives, so the 1 below must have been written by FindFolder.
    int index = -5;
    EXPECT_EQ(dlg.FindFolder(DlgObjID("folderB"), &index), g.folderB);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(dlg.GetFolder(0), g.folderA);
    EXPECT_EQ(dlg.GetFolder(2), nullptr);
    EXPECT_EQ(dlg.GetFolder(-1), nullptr);
    // A folder's name is separate from its id: "barks" is the name of the folder whose id is
    // folderB.
    EXPECT_EQ(dlg.FindFolderByName(String("barks"), &index), g.folderB);
    EXPECT_EQ(dlg.FindFolderOfChild(DlgObjID("fa1")), g.folderA);
    EXPECT_EQ(dlg.FindFolderOfChild(DlgObjID("ch1")), nullptr);
    EXPECT_EQ(g.folderA->GetChild(0)->GetTypeID(), 105);
    EXPECT_EQ(g.folderA->GetChild(0)->GetClassInfo()->mName, Symbol("Folder Child"));
    EXPECT_STREQ(g.folderA->GetChild(0)->GetExportLabel(), "Chain:");
}

// Two nodes of one name: the first indexed answers. Two of one id: the later answers, both stay.
TEST(DlgResourceGraph, DuplicateNamesAndIds) {
    DlgGraphWorld world;
    SmallGraph g;
    dlgtest::ChoreNode* const twin = dlgtest::AddNode<dlgtest::ChoreNode>(g.dlg, "start");
    EXPECT_EQ(g.dlg.FindNodeByName(Symbol("start")), g.start);
    EXPECT_EQ(g.dlg.FindNode(DlgObjID("start")), twin);
    // The graph's seven nodes plus the twin: a repeated id does not replace the earlier node in
    // the list.
    EXPECT_EQ(g.dlg.mNodes.GetSize(), 8);
}

TEST(DlgResourceGraph, ChainFirstNode) {
    DlgGraphWorld world;
    SmallGraph g;
    // The walk leaves the choice's chain: deep, line1, then out through ch1 to its owner choices,
    // and back to start. It ends there although fa1 links to start, because a folder child is no
    // node.
    EXPECT_EQ(g.dlg.FindChainFirstNode(DlgObjID("deep")), g.start);
    EXPECT_EQ(g.dlg.FindChainFirstNode(DlgObjID("exit")), g.start);
    // For a child the walk begins at its owner node, here choices.
    EXPECT_EQ(g.dlg.FindChainFirstNode(DlgObjID("ch1")), g.start);
    EXPECT_EQ(g.dlg.FindChainFirstNode(DlgObjID("text")), g.text);
    // A folder child has no owning node to start from.
    EXPECT_EQ(g.dlg.FindChainFirstNode(DlgObjID("fa1")), nullptr);
    EXPECT_EQ(g.dlg.FindChainFirstNode(DlgObjID("nobody")), nullptr);

    g.line1->mNext.SetTarget(DlgObjID("deep"));
    // Only the backward link is damaged: it names a node that does not exist. The walk must then
    // answer null with one error, and not pass off deep as the first node.
    g.deep->mPrev.SetTarget(DlgObjID("gone"));
    const cvtest::ConsoleErrorCount errors;
    EXPECT_EQ(g.dlg.FindChainFirstNode(DlgObjID("deep")), nullptr);
    ASSERT_EQ(errors.Errors(), 1);
    EXPECT_EQ(errors.Texts().back(),
              "Error, node chain ended abruptly when traversing backwards in Dlg::FindChainFirstNode");
}

// Children's chains in set order before the successor; each chain to its end before a later sibling.
TEST(DlgResourceGraph, DownstreamOrderAndChainContext) {
    DlgGraphWorld world;
    SmallGraph g;
    DCArray<DlgObjID> visited;
    g.dlg.VisitDownstream(DlgObjID("start"), [&](const DlgObjID& id) { visited.PushBack(id); });
    // Only nodes are reported, so ch1 to ch3 are missing from the list although their chains are
    // followed; ch2 has no chain and adds nothing. exit comes last because it is the successor of
    // choices.
    EXPECT_EQ(Names(visited), (NameList{"start", "choices", "line1", "deep", "line3", "exit"}));
    visited.Clear();
    g.dlg.VisitDownstream(DlgObjID("ch1"), [&](const DlgObjID& id) { visited.PushBack(id); });
    // The walk has to start at a node; given a child's id it visits nothing, even though ch1 leads
    // to line1.
    EXPECT_TRUE(visited.IsEmpty());

    // An action node whose chain later reaches a data node: 3. The whole top chain ends on an action: 2.
    EXPECT_EQ(g.dlg.GetChainContextTypeID(DlgObjID("line1")), 3);
    EXPECT_EQ(g.dlg.GetChainContextTypeID(DlgObjID("start")), 2);
    EXPECT_EQ(g.dlg.GetChainContextTypeID(DlgObjID("nobody")), 1);
    // This form answers for the chain's first node, not for the chain below the id. ch1's own
    // chain, line1 to deep, would give 3, but its first node is start, which gives 2. fa1 has no
    // first node and so gets 1, like an unknown id.
    EXPECT_EQ(g.dlg.GetChainContextTypeIDOf(DlgObjID("ch1")), 2);
    EXPECT_EQ(g.dlg.GetChainContextTypeIDOf(DlgObjID("text")), 3);
    EXPECT_EQ(g.dlg.GetChainContextTypeIDOf(DlgObjID("fa1")), 1);
}

// Two nodes that name each other both ways: both walks come back, each with one console line.
TEST(DlgResourceGraph, CyclesEndTheWalks) {
    DlgGraphWorld world;
    Dlg dlg;
    dlgtest::ChoreNode* const x = dlgtest::AddNode<dlgtest::ChoreNode>(dlg, "x");
    dlgtest::ChoreNode* const y = dlgtest::AddNode<dlgtest::ChoreNode>(dlg, "y");
    // With all four links set there is no node without a successor or predecessor, so neither walk
    // can end in the ordinary way.
    x->mNext.SetTarget(y->mDlgObjID);
    y->mNext.SetTarget(x->mDlgObjID);
    x->mPrev.SetTarget(y->mDlgObjID);
    y->mPrev.SetTarget(x->mDlgObjID);
    {
        // The two walks are counted in scopes of their own, so one line from each is checked
        // rather than two in total.
        const cvtest::ConsoleErrorCount errors;
        int visits = 0;
        dlg.VisitDownstream(DlgObjID("x"), [&](const DlgObjID&) { ++visits; });
        // x and y are visited once each; coming back to x ends the walk without a third call.
        EXPECT_EQ(visits, 2);
        EXPECT_EQ(errors.Errors(), 1);
    }
    {
        const cvtest::ConsoleErrorCount errors;
        // In a closed ring no node is the first, so the answer is null rather than whichever node
        // the walk stopped at.
        EXPECT_EQ(dlg.FindChainFirstNode(DlgObjID("x")), nullptr);
        EXPECT_EQ(errors.Errors(), 1);
    }
    EXPECT_EQ(dlg.GetChainContextTypeID(DlgObjID("y")), 2);
    DCArray<DlgObjID> ids;
    dlg.CollectIDs(DlgObjID("x"), ids, 2);
    EXPECT_EQ(ids.GetSize(), 2);
    // Neither the wanted id nor the stop id is in the ring, so this search too has to notice the
    // cycle to return.
    EXPECT_EQ(dlg.FindInChain(x, DlgObjID("zz"), DlgObjID("qq")), nullptr);
}

TEST(DlgResourceGraph, InspectionOperations) {
    DlgGraphWorld world;
    SmallGraph g;
    Dlg& dlg = g.dlg;
    DCArray<DlgObjID> ids;
    dlg.CollectIDs(DlgObjID("choices"), ids, 0);
    EXPECT_EQ(Names(ids), (NameList{"choices"}));
    ids.Clear();
    dlg.CollectIDs(DlgObjID("start"), ids, 1);
    // With 1 the chain is followed but the children of choices are left out; with 0 above, the
    // object comes alone.
    EXPECT_EQ(Names(ids), (NameList{"start", "choices", "exit"}));
    ids.Clear();
    dlg.CollectIDs(DlgObjID("choices"), ids, 3);
    // With 3 each child is followed directly by its own chain. exit is missing because it comes
    // after choices and is not below it.
    EXPECT_EQ(Names(ids), (NameList{"choices", "ch1", "line1", "deep", "ch2", "ch3", "line3"}));
    ids.Clear();
    dlg.CollectIDs(DlgObjID("intro"), ids, 3);
    // The resource itself, 2 folders, 2 folder children, 7 nodes and 3 choices: 1 + 2 + 2 + 7 + 3
    // = 15.
    EXPECT_EQ(ids.GetSize(), 15);

    ids.Clear();
    EXPECT_TRUE(dlg.FindPath(DlgObjID("deep"), ids));
    // The path runs from the resource down to the object and includes the nodes passed on the way,
    // such as start before choices and line1 before deep. Side branches like ch2 do not appear.
    EXPECT_EQ(Names(ids), (NameList{"intro", "folderA", "fa1", "start", "choices", "ch1", "line1", "deep"}));
    ids.Clear();
    EXPECT_FALSE(dlg.FindPath(DlgObjID("nobody"), ids));

    ids.Clear();
    dlg.VisitSubtree(DlgObjID("choices"), [&](const DlgObjID& id) { ids.PushBack(id); });
    EXPECT_EQ(Names(ids), (NameList{"choices", "ch1", "line1", "deep", "ch2", "ch3", "line3"}));

    EXPECT_EQ(dlg.FindInChain(g.start, DlgObjID("exit"), DlgObjID::Null()), g.exit);
    // The last argument is a stop: choices lies between start and exit, so the search ends there
    // with null. The null id above sets no stop.
    EXPECT_EQ(dlg.FindInChain(g.start, DlgObjID("exit"), DlgObjID("choices")), nullptr);
    // One id of each kind: the resource itself, a folder, a folder child, a node's child and a
    // node.
    for (const char* id : {"intro", "folderB", "fb1", "ch2", "deep"})
        EXPECT_TRUE(dlg.ContainsObject(DlgObjID(id))) << id;
    EXPECT_FALSE(dlg.ContainsObject(DlgObjID("nobody")));

    EXPECT_EQ(dlg.FindChainHeadChild(DlgObjID("deep")), g.choices->mChoices.GetChild(0));
    // The child whose chain holds the node, found from any position in it: exit is third in the
    // chain that fa1 leads to. A child's own id, as with ch2 below, answers with that child.
    EXPECT_EQ(dlg.FindChainHeadChild(DlgObjID("exit")), g.folderA->GetChild(0));
    EXPECT_EQ(dlg.FindChainHeadChild(DlgObjID("ch2")), g.choices->mChoices.GetChild(1));
    EXPECT_EQ(dlg.FindChainHead(DlgObjID("line3")), g.choices->mChoices.GetChild(2));
    EXPECT_EQ(dlg.FindChainHead(DlgObjID("fb1")), g.folderB->GetChild(0));
    // Unlike FindChainHeadChild, this does not walk back. line3 is the very node ch3 links to,
    // while deep comes after line1 and so has no head.
    EXPECT_EQ(dlg.FindChainHead(DlgObjID("deep")), nullptr);

    EXPECT_EQ(dlg.GetObjectClassDescription(DlgObjID("intro")), GetMetaClassDescription<Dlg>());
    EXPECT_EQ(dlg.GetObjectClassDescription(DlgObjID("folderA")), GetMetaClassDescription<DlgFolder>());
    EXPECT_EQ(dlg.GetObjectClassDescription(DlgObjID("fa1")), GetMetaClassDescription<DlgFolderChild>());
    EXPECT_EQ(dlg.GetObjectClassDescription(DlgObjID("ch1")), GetMetaClassDescription<dlgtest::TestChoice>());
    EXPECT_EQ(dlg.GetObjectClassDescription(DlgObjID("nobody")), nullptr);

    DlgObjIDSet ofType;
    dlg.CollectNodeIDsOfType(ofType, 12);
    EXPECT_EQ(ofType.size(), 2u);
    EXPECT_EQ(ofType.count(DlgObjID("deep")), 1u);
    dlg.CollectNodeIDsOfType(ofType, Dlg::kAllNodeTypes);
    // Seven, not nine: the set still held deep and text, and ids are unique in it.
    EXPECT_EQ(ofType.size(), 7u);
    DCArray<Ptr<DlgNode>> nodes;
    dlg.CollectNodesOfType(nodes, 12);
    ASSERT_EQ(nodes.GetSize(), 2);
    EXPECT_EQ(nodes[0].get(), g.deep);
    EXPECT_EQ(nodes[1].get(), g.text);
    nodes.Clear();
    dlg.CollectNodesOfType(nodes, 19);
    EXPECT_EQ(nodes.GetSize(), 7);

    EXPECT_EQ(dlg.GetNextID(DlgObjID("start")), DlgObjID("choices"));
    // For a child the next id is the first node of its chain; for a node it is the successor.
    EXPECT_EQ(dlg.GetNextID(DlgObjID("ch1")), DlgObjID("line1"));
    EXPECT_EQ(dlg.GetNextID(DlgObjID("exit")), DlgObjID::Null());
    DlgObjIDSet children;
    // An entry left from earlier use: the call must empty the set first, leaving just the three
    // choices.
    children.insert(DlgObjID("stale"));
    dlg.CollectChildIDsOf(DlgObjID("choices"), children);
    EXPECT_EQ(children.size(), 3u);
    EXPECT_EQ(children.count(DlgObjID("stale")), 0u);

    // Children are found through the owner index, so without it ch1 is unknown although choices
    // still holds it. Rebuilding takes the entries from the graph again.
    dlg.ClearOwnerIndex();
    EXPECT_EQ(dlg.FindChild(DlgObjID("ch1")), nullptr);
    dlg.RebuildOwnerIndex();
    EXPECT_NE(dlg.FindChild(DlgObjID("ch1")), nullptr);
    dlg.SetOwner(DlgObjID("ch1"), DlgObjID("folderB"));
    // The recorded owner is now a folder, so there is no owner node, as with fa1.
    EXPECT_EQ(dlg.GetOwnerNodeID(DlgObjID("ch1")), DlgObjID::Null());
}

// Clearing empties the indexes and deletes nodes, folders and their children.
TEST(DlgResourceGraph, ClearDeletesEverything) {
    DlgGraphWorld world;
    // Counts are compared with this starting value, so choices alive elsewhere do not matter; the
    // graph adds three.
    const int before = dlgtest::TestChoice::sLive;
    SmallGraph g;
    EXPECT_EQ(dlgtest::TestChoice::sLive, before + 3);
    g.dlg.Clear(false);
    EXPECT_EQ(dlgtest::TestChoice::sLive, before);
    EXPECT_EQ(g.dlg.mNodes.GetSize(), 0);
    EXPECT_EQ(g.dlg.GetNumFolders(), 0);
    EXPECT_EQ(g.dlg.FindNode(DlgObjID("start")), nullptr);
    EXPECT_EQ(g.dlg.FindNodeByName(Symbol("start")), nullptr);
    // Both outputs may be null when just the yes or no is wanted.
    EXPECT_FALSE(g.dlg.FindOwner(DlgObjID("fa1"), nullptr, nullptr));
}

// Every resource joins the list when made and leaves it when destroyed; the project id of the moment.
TEST(DlgResourceGraph, ProcessListAndProjectID) {
    DlgGraphWorld world;
    const int before = Dlg::GetList().GetCount();
    GameEngine::SetProjectID(7);
    auto* const made = new Dlg;
    // Set back before the checks: made must keep the 7 it took when constructed, while a resource
    // made now gets 0.
    GameEngine::SetProjectID(0);
    EXPECT_EQ(made->mProjectID, 7u);
    EXPECT_EQ(Dlg().mProjectID, 0u);
    // The temporary in the line above has joined and left the list again, so made alone is added.
    EXPECT_EQ(Dlg::GetList().GetCount(), before + 1);
    EXPECT_EQ(Dlg::GetList().GetTail(), made);
    made->mDlgObjID = DlgObjID("made");
    made->mName = "made.dlog";
    EXPECT_EQ(std::string(Dlg::FindLoaded(DlgObjID("made")).GetObjectName().c_str()), "made.dlog");
    EXPECT_TRUE(Dlg::FindLoaded(DlgObjID("nobody")).IsEmpty());
    EXPECT_EQ(Dlg::FindByLangDB(&made->mLangDB), made);
    // With this bit set on the embedded database, FindLoaded passes the resource over although its
    // id still matches.
    made->mLangDB.mFlags.mFlags = 0x1;
    EXPECT_TRUE(Dlg::FindLoaded(DlgObjID("made")).IsEmpty());
    delete made;
    EXPECT_EQ(Dlg::GetList().GetCount(), before);
}

// "Intro.dlog" with bit 2 loads "intro_english.landb"; without the bit nothing changes; a name with a
// separator or ".." is refused.
TEST(DlgResourceGraph, ExternalLanguageDatabase) {
    DlgGraphWorld world;
    LanguageDB english;
    // A mark to tell the loaded database from the embedded one further down.
    english.mFlags.mFlags = 0x10;
    ASSERT_TRUE(world.WriteObject("intro_english.landb", english));

    Dlg plain;
    plain.mName = "Intro.dlog";
    plain.SetLanguage(String("English"));
    EXPECT_TRUE(plain.mhExternalLangDB.IsEmpty());
    EXPECT_EQ(plain.GetLangDB(), &plain.mLangDB);

    Dlg dlg;
    dlg.mName = "Intro.dlog";
    dlg.mFlags.mFlags = kDlgFlag_ExternalLangDB;
    // The flag alone changes nothing: until a language is set, the embedded database answers.
    EXPECT_EQ(dlg.GetLangDB(), &dlg.mLangDB);
    dlg.SetLanguage(String("English"));
    EXPECT_EQ(std::string(dlg.mhExternalLangDB.GetObjectName().c_str()), "intro_english.landb");
    LanguageDB* const loaded = dlg.GetLangDB();
    ASSERT_NE(loaded, &dlg.mLangDB);
    EXPECT_EQ(loaded->mFlags.mFlags, 0x10u);
    EXPECT_EQ(Dlg::FindByLangDB(loaded), &dlg);

    // The language becomes part of a file name, so these are refused with one error each, and the
    // handle keeps the English database set before.
    for (const char* bad : {"../x", "a/b", "a\\b", ".."}) {
        const cvtest::ConsoleErrorCount errors;
        dlg.SetLanguage(String(bad));
        EXPECT_EQ(errors.Errors(), 1) << bad;
        EXPECT_EQ(std::string(dlg.mhExternalLangDB.GetObjectName().c_str()), "intro_english.landb") << bad;
    }

    // A language without a database: the handle names it, and the texts fall back to the embedded one.
    Dlg::SetLanguageForAll(String("French"));
    EXPECT_EQ(std::string(dlg.mhExternalLangDB.GetObjectName().c_str()), "intro_french.landb");
    EXPECT_EQ(dlg.GetLangDB(), &dlg.mLangDB);
    // plain was alive during the call as well, but without the flag its handle stays empty.
    EXPECT_TRUE(plain.mhExternalLangDB.IsEmpty());
}

} // namespace

namespace {

// Language references come from the nodes' own lines and from proxies in node and child property sets.
TEST(DlgResourceGraph, LanguageReferencesOfProperties) {
    DlgGraphWorld world;
    SmallGraph g;
    LanguageResProxy line;
    line.mID = 41;
    g.deep->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("Line"), line);
    // The same proxy is reused with a new id; the three ids expected below show that each key
    // keeps its own value.
    line.mID = 42;
    g.choices->mChoices.GetChild(2)
        ->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eThirdProps)
        ->SetKeyValue(Symbol("Caption"), line);
    line.mID = 43;
    g.folderB->GetChild(0)
        ->mDlgObjectProps.GetOrCreateProps(DlgObjectProps::eUserProps)
        ->SetKeyValue(Symbol("Caption"), line);
    Set<uint32_t> ids = {7};
    // The result counts the ids found, 3, not the size of the set, which is 4 because the 7
    // already in it is kept.
    EXPECT_EQ(g.dlg.CollectLangResIDs(ids), 3);
    EXPECT_EQ(ids, (Set<uint32_t>{7, 41, 42, 43}));
}

} // namespace
