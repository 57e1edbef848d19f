// cvpack's dlg command: the demo's intro.dlg text becomes a ".dlg" file that reads back equal, element
// by element, to the resource the text describes; a wrong line fails with its number and writes nothing.
#include "chore/Chore.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"
#include "tools/PackTool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace {

bool ReadDialogFile(const std::string& bytes, DialogResource& resource) {
    MetaStream s;
    return s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>(
                               "intro.dlg", std::vector<uint8_t>(bytes.begin(), bytes.end())),
                           MetaStream::eMetaStream_Read) &&
           PerformMetaSerialize(s, &resource, GetMetaClassDescription<DialogResource>());
}

// Both maps hold the same keys, and the elements under each key are written alike through their
// description (every described member equal) and know the same parent.
template <class T> void ExpectSameElements(const Map<int, Ptr<T>>& made, const Map<int, Ptr<T>>& read) {
    ASSERT_EQ(made.size(), read.size());
    for (const auto& [id, element] : made) {
        const auto other = read.find(id);
        ASSERT_NE(other, read.end()) << id;
        bool ok = false;
        const std::vector<uint8_t> madeBytes = cvtest::WriteDescribed(*element, ok);
        EXPECT_TRUE(ok);
        const std::vector<uint8_t> readBytes = cvtest::WriteDescribed(*other->second, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(madeBytes, readBytes) << id;
        EXPECT_EQ(element->mUID, other->second->mUID) << id;
        EXPECT_EQ(element->mParentUID, other->second->mParentUID) << id;
    }
}

} // namespace

TEST(DialogTool, DemoDialogsReadBackElementByElement) {
    cvtest::TempDir temp;
    const std::string source = cvtest::TestPath(CV_DEMO_RESOURCES) + "/intro.dlg.txt";
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"dlg", source, temp.Path() + "/intro.dlg"}, output), ePackTool_Done)
        << output.mErr;
    // The command kept a cache of its own while it ran; this one binds the chore names read back.
    ObjCacheManager cache;
    DialogResource read;
    ASSERT_TRUE(ReadDialogFile(temp.ReadFile("intro.dlg"), read));

    std::ifstream in(source, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DialogResource made;
    ASSERT_TRUE(DialogResourceFromText(source, "intro.dlg", text, made, output)) << output.mErr;
    EXPECT_EQ(read.mName, "intro.dlg");
    EXPECT_EQ(read.mDialogs.GetSize(), made.mDialogs.GetSize());
    EXPECT_EQ(read.mTexts.GetSize(), made.mTexts.GetSize());
    ExpectSameElements(made.mResDialogs, read.mResDialogs);
    ExpectSameElements(made.mResBranches, read.mResBranches);
    ExpectSameElements(made.mResItems, read.mResItems);
    ExpectSameElements(made.mResExchanges, read.mResExchanges);
    ExpectSameElements(made.mResLines, read.mResLines);
    ExpectSameElements(made.mResTexts, read.mResTexts);

    // What the demo's text describes: one dialog, one branch, one enter item, one exchange of lines 1 and
    // 2 played by hello.chore, and the sign's text, line 4.
    const Ptr<DialogDialog> intro = read.FindDialog(String("intro"));
    ASSERT_NE(intro, nullptr);
    ASSERT_EQ(intro->mBranches.GetSize(), 1);
    const Ptr<DialogBranch> start = intro->GetStartBranch();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->mParentUID, int32_t(intro->mUID));
    EXPECT_EQ(start->mItems.GetSize(), 0);
    ASSERT_EQ(start->mEnterItems.GetSize(), 1);
    const Ptr<DialogItem> greeting = start->GetEnterItem(0);
    EXPECT_EQ(greeting->mName, "greeting");
    ASSERT_EQ(greeting->mExchanges.GetSize(), 1);
    const Ptr<DialogExchange> exchange = greeting->GetExchange(0);
    EXPECT_EQ(exchange->mhChore.GetObjectName(), "hello.chore");
    ASSERT_EQ(exchange->GetNumLines(), 2);
    EXPECT_EQ(exchange->GetLine(0)->mLangResProxy.mLangID, 1);
    EXPECT_EQ(exchange->GetLine(1)->mLangResProxy.mLangID, 2);
    EXPECT_EQ(exchange->GetLine(1)->mParentUID, int32_t(exchange->mUID));
    EXPECT_EQ(read.FindTextByName(String("sign"))->mLangResProxy.mLangID, 4);
    // Every element has a unique id of its own, none 0, none negative as a parent link.
    std::set<uint32_t> uids;
    for (const DialogBase* element :
         {static_cast<DialogBase*>(intro.get()), static_cast<DialogBase*>(start.get()),
          static_cast<DialogBase*>(greeting.get()), static_cast<DialogBase*>(exchange.get()),
          static_cast<DialogBase*>(exchange->GetLine(0).get()),
          static_cast<DialogBase*>(exchange->GetLine(1).get())})
        uids.insert(element->mUID);
    EXPECT_EQ(uids.size(), 6u);
    EXPECT_LT(*uids.rbegin(), 1u << 31);
    EXPECT_EQ(uids.count(0), 0u);
}

TEST(DialogTool, MistakesFailWithTheirLine) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"branch start\n", ":1:"},
        {"dialog a\nitem x\nline 1\n", ":3:"},
        {"dialog a\nexchange\n", ":2:"},
        {"dialog a\ndialog A\n", ":2:"},
        {"dialog a\nbranch s\nbranch S\n", ":3:"},
        // A name the engine could not run or find: a second solo item or text of a name (case aside), or a
        // dialog and a solo item of one name.
        {"solo x\nsolo X\n", ":2:"},
        {"dialog a\nsolo A\n", ":2:"},
        {"solo a\ndialog A\n", ":2:"},
        {"solo x\ntext sign 4\ntext SIGN 5\n", ":3:"},
        {"solo x\nexchange\nline -1\n", ":3:"},
        {"solo x\ndisplay one\n", ":2:"},
        {"solo x\ntext sign\n", ":2:"},
        {"solo x\nshout\n", ":2:"},
        {"text sign 4\n", "no dialog or solo item"},
    };
    for (const Case& c : cases) {
        cvtest::TempDir temp;
        const std::string source = temp.WriteFile("bad.txt", c.text);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"dlg", source, temp.Path() + "/bad.dlg"}, output), ePackTool_Failed) << c.text;
        EXPECT_NE(output.mErr.find(c.line), std::string::npos) << c.text << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.dlg")) << c.text;
    }
}

namespace {

// Every uid of a resource, by the element's kind and place: "dialog", "branch", "item", "exchange",
// "line" and "text", then the resource ids in order.
std::vector<uint32_t> AllUIDs(const DialogResource& resource) {
    std::vector<uint32_t> uids;
    const auto add = [&uids](const auto& map) {
        for (const auto& [id, element] : map)
            uids.push_back(element->mUID);
    };
    add(resource.mResDialogs);
    add(resource.mResBranches);
    add(resource.mResItems);
    add(resource.mResExchanges);
    add(resource.mResLines);
    add(resource.mResTexts);
    return uids;
}

bool DialogFromText(const std::string& fileName, const std::string& text, DialogResource& resource) {
    PackToolOutput output;
    const bool made = DialogResourceFromText(fileName + ".txt", fileName, text, resource, output);
    EXPECT_TRUE(made) << output.mErr;
    return made;
}

// The uid of the item "ask" of kitchen.dlg: the folded CRC-64 of "kitchen.dlg|dialog talk/start branch/item
// ask".
constexpr uint32_t kAskItemUID = 642568760u;

const char* const kTwoItemsText = "dialog talk\nbranch start\nitem ask\nexchange\nline 1\nline 2\n"
                                  "item leave\nexchange\nline 3\nsolo aside\nexchange\nline 4\ntext sign 5\n";

} // namespace

// Items of two files keep their run-time state apart only when no uid of one file is a uid of the other:
// the same text made as two files (two rooms' dialogs written alike) shares none.
TEST(DialogTool, UIDsDifferAcrossFiles) {
    DialogResource first;
    DialogResource second;
    ASSERT_TRUE(DialogFromText("kitchen.dlg", kTwoItemsText, first));
    ASSERT_TRUE(DialogFromText("cellar.dlg", kTwoItemsText, second));
    const std::vector<uint32_t> a = AllUIDs(first);
    const std::vector<uint32_t> b = AllUIDs(second);
    ASSERT_EQ(a.size(), 13u);
    std::set<uint32_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), 26u);
    EXPECT_EQ(all.count(0), 0u);
}

// A rebuild of the same text gives the same uids (saved state stays with its item), whatever the file
// name's letter case; an element added before an item leaves that item's uid alone.
TEST(DialogTool, UIDsStayOverRebuildsAndEdits) {
    DialogResource once;
    DialogResource again;
    DialogResource upper;
    ASSERT_TRUE(DialogFromText("kitchen.dlg", kTwoItemsText, once));
    ASSERT_TRUE(DialogFromText("kitchen.dlg", kTwoItemsText, again));
    ASSERT_TRUE(DialogFromText("Kitchen.DLG", kTwoItemsText, upper));
    EXPECT_EQ(AllUIDs(once), AllUIDs(again));
    EXPECT_EQ(AllUIDs(once), AllUIDs(upper));
    // The uid of an item is kept in saves: a change of the scheme would orphan every saved state.
    const Ptr<DialogItem> ask = once.FindDialog(String("talk"))->GetStartBranch()->GetItem(0);
    EXPECT_EQ(ask->mUID, kAskItemUID);

    DialogResource edited;
    ASSERT_TRUE(DialogFromText(
        "kitchen.dlg",
        "dialog talk\nbranch start\nitem greet\nexchange\nline 9\n" +
            std::string(kTwoItemsText).substr(std::string("dialog talk\nbranch start\n").size()),
        edited));
    const Ptr<DialogBranch> start = edited.FindDialog(String("talk"))->GetStartBranch();
    ASSERT_EQ(start->mItems.GetSize(), 3);
    EXPECT_EQ(start->GetItem(1)->mUID, ask->mUID);
    EXPECT_EQ(start->GetItem(1)->GetExchange(0)->mUID, ask->GetExchange(0)->mUID);
}

// Two items of one name in a branch (or two exchanges' places hashing alike) still get uids of their own.
TEST(DialogTool, UIDsAreUniqueWithinAFile) {
    DialogResource resource;
    ASSERT_TRUE(DialogFromText("twins.dlg",
                               "dialog a\nbranch s\nitem same\nexchange\nline 1\nitem same\nexchange\n"
                               "line 1\nitem SAME\n",
                               resource));
    const std::vector<uint32_t> uids = AllUIDs(resource);
    ASSERT_EQ(uids.size(), 9u);
    EXPECT_EQ(std::set<uint32_t>(uids.begin(), uids.end()).size(), 9u);
}
