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
    ASSERT_TRUE(DialogResourceFromText(source, text, made, output)) << output.mErr;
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
    // Every element has a unique id of its own, all below 2^24.
    std::set<uint32_t> uids;
    for (const DialogBase* element :
         {static_cast<DialogBase*>(intro.get()), static_cast<DialogBase*>(start.get()),
          static_cast<DialogBase*>(greeting.get()), static_cast<DialogBase*>(exchange.get()),
          static_cast<DialogBase*>(exchange->GetLine(0).get()),
          static_cast<DialogBase*>(exchange->GetLine(1).get())})
        uids.insert(element->mUID);
    EXPECT_EQ(uids.size(), 6u);
    EXPECT_LT(*uids.rbegin(), 1u << 24);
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
