// cvpack's dlog and llm commands: a Dlg graph's text becomes the engine's ".dlog" file that reads back with
// its folder, chains, lines and choices, a language lookup map's text its ".llm" file; a wrong line fails
// with its number and writes nothing.
#include "tools/PackTool.h"

#include "dialog/Dlg.h"
#include "dialog/DlgCondition.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeKinds.h"
#include "dialog/LanguageLookupMap.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Readies this process for reading made files: the general descriptions first, then language,
// logic and dialog ones, and last the node kinds. The tests that read a file back call it after
// the command and before the read. Several tests may share one process, so everything called here
// has to bear being repeated.
void RegisterDlgToolTypes() {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterDlgDescriptions();
    InstallDlgNodeKinds();
}

// Loads the whole made file into memory and fills the object through the description of its type,
// so RegisterDlgToolTypes must have run first. The callers also keep an ObjCacheManager alive
// around the read, because handles inside the file name other resources. False means the read
// failed.
template <class T> bool ReadMadeFile(const cvtest::TempDir& temp, const char* name, T& object) {
    const std::string file = temp.ReadFile(name);
    return cvtest::ReadDescribed(std::vector<uint8_t>(file.begin(), file.end()), object);
}

TEST(DlgTool, TextBecomesTheDlogFile) {
    cvtest::TempDir temp;
    // The order of the lines carries the structure: a head belongs to the folder above it, a node
    // to the chain above it, and a line or choice to the node above it. A chain is named after the
    // head or choice it hangs on, so "chain fc" fills the folder's head and "chain yes" the first
    // choice.
    const std::string source = temp.WriteFile("intro.txt", "# a folder, a chain, a choice\n"
                                                           "dlog intro\n"
                                                           "folder main Main\n"
                                                           "head fc\n"
                                                           "chain fc\n"
                                                           "start s\n"
                                                           "exchange ex\n"
                                                           "line 500 Hello there.\n"
                                                           "line 501 Nice  evening.\r\n"
                                                           "choices ask\n"
                                                           "choice yes\n"
                                                           "choice no\n"
                                                           "exit end\n"
                                                           "chain yes\n"
                                                           "script sc print('yes')\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"dlog", source, temp.Path() + "/intro.dlog"}, output), ePackTool_Done)
        << output.mErr;
    // The five nodes are s, ex, ask, end and sc. The folder, its head and the two choices are not
    // counted as nodes.
    EXPECT_NE(output.mOut.find("intro.dlog (5 nodes, 2 lines)"), std::string::npos) << output.mOut;

    RegisterDlgToolTypes();
    ObjCacheManager cache;
    Dlg read;
    ASSERT_TRUE(ReadMadeFile(temp, "intro.dlog", read));
    EXPECT_EQ(read.mName, String("intro.dlog"));
    EXPECT_EQ(read.mDlgObjID, DlgObjID("intro"));
    // The text marks no folder as the default; its only folder, main, is the one that reads back
    // as such.
    EXPECT_EQ(read.mDefFolderID, DlgObjID("main"));
    ASSERT_EQ(read.GetNumFolders(), 1);
    // The head's link goes to the first node of its chain, s, and not to the chain's own name fc.
    EXPECT_EQ(read.GetFolder(0)->GetChild(0)->mLink.GetTarget(), DlgObjID("s"));
    ASSERT_EQ(read.mNodes.GetSize(), 5);
    // Neighbours in a chain are linked both ways. The next line checks the backward link, and from
    // end the way back runs through ask and ex to s, which is the chain's first node.
    EXPECT_EQ(read.FindNode(DlgObjID("s"))->mNext.GetTarget(), DlgObjID("ex"));
    EXPECT_EQ(read.FindNode(DlgObjID("end"))->mPrev.GetTarget(), DlgObjID("ask"));
    EXPECT_EQ(read.FindChainFirstNode(DlgObjID("end")), read.FindNode(DlgObjID("s")));
    auto* const exchange = dynamic_cast<DlgNodeExchange*>(read.FindNode(DlgObjID("ex")));
    ASSERT_NE(exchange, nullptr);
    ASSERT_EQ(exchange->mEntries.GetSize(), 2);
    // An entry holds only the id of its line, so the line itself has to be looked up through the
    // exchange.
    const DlgLine* const second = exchange->GetLine(exchange->mEntries[1].mID);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->mLangResProxy.mID, 501u);
    // The number 501 ties the two halves together: the line stores it in its proxy, and the words
    // lie under the same id in the dialog's language database.
    LanguageRes* const text = read.mLangDB.FindResource(501);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->mLocalData.GetSize(), 1);
    // The text after the id is kept as typed, with both spaces between the words, while the
    // carriage return that ended the source line is gone.
    EXPECT_EQ(text->mLocalData[0].mText, String("Nice  evening."));
    auto* const choices = dynamic_cast<DlgNodeChoices*>(read.FindNode(DlgObjID("ask")));
    ASSERT_NE(choices, nullptr);
    ASSERT_EQ(choices->mChoices.GetNumChildren(), 2);
    // Choice yes has a chain, so it links to that chain's first node, sc. Choice no has none, and
    // its link stays without a target instead of making the file fail.
    EXPECT_EQ(choices->mChoices.GetChild(0)->mLink.GetTarget(), DlgObjID("sc"));
    EXPECT_FALSE(choices->mChoices.GetChild(1)->mLink.HasTarget());
    // A choice has an id of its own but is no node, so asking for its owner gives the choices node
    // that holds it.
    EXPECT_EQ(read.GetOwnerNodeID(DlgObjID("no")), DlgObjID("ask"));
    auto* const script = dynamic_cast<DlgNodeScript*>(read.FindNode(DlgObjID("sc")));
    ASSERT_NE(script, nullptr);
    // The script is all that follows the node's id on the line, quotes and brackets included.
    EXPECT_EQ(script->mScriptText, String("print('yes')"));
    EXPECT_EQ(script->mChainContextTypeID, 2);
}

// "choice <id> input" waits for the player's pick (one input condition), a plain choice has no condition;
// "wait <id>" holds its chain with a time condition that never ends.
TEST(DlgTool, ChoicesWaitingForAPickAndAWaitNode) {
    cvtest::TempDir temp;
    // The choices open no chains here, so "wait hold" still belongs to chain fc and follows ask,
    // which the check of its previous link confirms below.
    const std::string source = temp.WriteFile("ask.txt", "dlog talk\n"
                                                         "folder main Main\n"
                                                         "head fc\n"
                                                         "chain fc\n"
                                                         "choices ask\n"
                                                         "choice picked input\n"
                                                         "choice taken\n"
                                                         "wait hold\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"dlog", source, temp.Path() + "/ask.dlog"}, output), ePackTool_Done)
        << output.mErr;
    RegisterDlgToolTypes();
    ObjCacheManager cache;
    Dlg read;
    ASSERT_TRUE(ReadMadeFile(temp, "ask.dlog", read));
    auto* const ask = dynamic_cast<DlgNodeChoices*>(read.FindNode(DlgObjID("ask")));
    ASSERT_NE(ask, nullptr);
    ASSERT_EQ(ask->mChoices.GetNumChildren(), 2);
    // Children come back as a general child type, and the conditions are reached through
    // DlgChoice, hence the casts. Both are checked for null before use.
    auto* const picked = dynamic_cast<DlgChoice*>(ask->mChoices.GetChild(0));
    auto* const taken = dynamic_cast<DlgChoice*>(ask->mChoices.GetChild(1));
    ASSERT_NE(picked, nullptr);
    ASSERT_NE(taken, nullptr);
    ASSERT_EQ(picked->mConditions.GetSize(), 1);
    EXPECT_NE(dynamic_cast<DlgConditionInput*>(picked->mConditions[0].get()), nullptr);
    EXPECT_EQ(taken->mConditions.GetSize(), 0);
    auto* const hold = dynamic_cast<DlgNodeWait*>(read.FindNode(DlgObjID("hold")));
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->mPrev.GetTarget(), DlgObjID("ask"));
    ASSERT_EQ(hold->mConditions.GetSize(), 1);
    auto* const forever = dynamic_cast<DlgConditionTime*>(hold->mConditions[0].get());
    ASSERT_NE(forever, nullptr);
    EXPECT_EQ(forever->mDurationClass, 2);
}

// "chore <name>" gives the last exchange the chore that acts it out; "text <id> <lang id> <text>" is a text
// node whose words live in the resource's own language database beside the lines.
TEST(DlgTool, AnExchangeWithItsChoreAndATextNode) {
    cvtest::TempDir temp;
    // Two folders each have a head and a chain of their own. The chore line stands between the two
    // exchanges, so it must reach greet, the one above it, and leave plain without a chore.
    const std::string source = temp.WriteFile("quay.txt", "dlog quay\n"
                                                          "folder main Main\n"
                                                          "head fc\n"
                                                          "chain fc\n"
                                                          "exchange greet\n"
                                                          "line 10 Bonsoir!\n"
                                                          "chore lamp_greet.chore\n"
                                                          "exchange plain\n"
                                                          "line 11 Hello.\n"
                                                          "folder signs Signs\n"
                                                          "head board\n"
                                                          "chain board\n"
                                                          "text sign 4 HARBOUR [painted]\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"dlog", source, temp.Path() + "/quay.dlog"}, output), ePackTool_Done)
        << output.mErr;
    // The nodes are greet, plain and sign. Only 10 and 11 count as lines: the words of a text node
    // are stored beside them but are not added to that number.
    EXPECT_NE(output.mOut.find("quay.dlog (3 nodes, 2 lines)"), std::string::npos) << output.mOut;
    RegisterDlgToolTypes();
    ObjCacheManager cache;
    Dlg read;
    ASSERT_TRUE(ReadMadeFile(temp, "quay.dlog", read));
    auto* const greet = dynamic_cast<DlgNodeExchange*>(read.FindNode(DlgObjID("greet")));
    auto* const plain = dynamic_cast<DlgNodeExchange*>(read.FindNode(DlgObjID("plain")));
    ASSERT_NE(greet, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(greet->mhChore.GetObjectName().EqualsIgnoreCase("lamp_greet.chore"));
    EXPECT_TRUE(plain->mhChore.IsEmpty());
    // This node is looked up by name where the others are looked up by id, so the name given in
    // the text must be stored on the node too.
    auto* const sign = dynamic_cast<DlgNodeText*>(read.FindNodeByName(Symbol("sign")));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->mLangResProxy.mID, 4u);
    // The sign is alone in its chain, board, so it is its own first node and not part of the chain
    // in the other folder.
    EXPECT_EQ(read.FindChainFirstNode(DlgObjID("sign")), sign);
    LanguageRes* const words = read.mLangDB.FindResource(4);
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(words->mLocalData.GetSize(), 1);
    EXPECT_EQ(words->mLocalData[0].mText, String("HARBOUR [painted]"));
}

TEST(DlgTool, LookupMapTextBecomesTheLlmFile) {
    cvtest::TempDir temp;
    // A set gives the lowest and highest id, the dialog's file and then any number of extra ids.
    // The first set covers 500 to 501 and adds 7 and 9; the second shows that a range of 0 to 0
    // and a missing list of extras are both accepted.
    const std::string source = temp.WriteFile("map.txt", "set 500 501 intro.dlog 7 9\nset 0 0 other.dlog\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"llm", source, temp.Path() + "/LanguageLookup.llm"}, output), ePackTool_Done)
        << output.mErr;
    EXPECT_NE(output.mOut.find("(2 sets)"), std::string::npos) << output.mOut;
    RegisterDlgToolTypes();
    ObjCacheManager cache;
    LanguageLookupMap read;
    ASSERT_TRUE(ReadMadeFile(temp, "LanguageLookup.llm", read));
    ASSERT_EQ(read.mIDSets.GetSize(), 2);
    EXPECT_EQ(read.mIDSets[0].mIDRange.min, 500u);
    EXPECT_EQ(read.mIDSets[0].mIDRange.max, 501u);
    EXPECT_EQ(read.mIDSets[0].mAdditionalIDs.size(), 2u);
    // The name is compared without regard to case, since a handle's name may come back from the
    // cache in another case than the text used.
    EXPECT_TRUE(read.mIDSets[1].mhDlg.GetObjectName().EqualsIgnoreCase("other.dlog"));
}

TEST(DlgTool, WrongLinesFail) {
    cvtest::TempDir temp;
    const struct {
        const char* command;
        const char* text;
        const char* reason;
    } cases[] = {
        {"dlog", "folder f F\n", "t.txt:1:"},
        {"dlog", "dlog d\nstart s\n", "t.txt:2:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nstart s\nexit s\n", "t.txt:6:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nline 5 hi\n", "t.txt:5:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain nobody\n", "t.txt:4:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nwobble w\n", "t.txt:5:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nchoices c\nchoice x maybe\n", "t.txt:6:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nchoices c\nchoice x input 1\n", "t.txt:6:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nwait\n", "t.txt:5:"},
        {"dlog", "dlog d\nfolder f F\nhead h input\n", "t.txt:3:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nchore c.chore\n", "t.txt:5:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nexchange e\nchore a.chore\nchore b.chore\n",
         "t.txt:7:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nexchange e\nchore\n", "t.txt:6:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\ntext t 0 nothing\n", "t.txt:5:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\ntext t 4\n", "t.txt:5:"},
        {"dlog", "dlog d\nfolder f F\nhead h\nchain h\nexchange e\nline 4 a\ntext t 4 b\n", "t.txt:7:"},
        {"dlog", "dlog d\nfolder f F\nhead h\ntext t 4 b\n", "t.txt:4:"},
        {"dlog", "# nothing\n", "t.txt"},
        {"llm", "set 5 4 a.dlog\n", "t.txt:1:"},
        {"llm", "set 1 2 a.dlog x\n", "t.txt:1:"},
    };
    // The cases share one folder and one output name, so a file written by any failed run would
    // also trip the existence check of the cases after it.
    for (const auto& c : cases) {
        const std::string source = temp.WriteFile("t.txt", c.text);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({c.command, source, temp.Path() + "/bad.out"}, output), ePackTool_Failed)
            << c.text;
        // Only the file name and line number are searched for, so the wording of a message can
        // change without breaking this test.
        EXPECT_NE(output.mErr.find(c.reason), std::string::npos) << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.out")) << c.text;
    }
}

} // namespace
