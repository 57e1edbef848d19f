// The ".dlg" file beyond the element stream forms: detached line texts survive a file, damaged files
// (counts past the end, an element of the wrong kind, a cut proxy) fail with one report and leave no
// element behind, the choice of dialog system read from "dialog_system_info.prop", and the named texts
// text render objects show.
#include <string>
#include <vector>

#include "dialog/DialogSystemChoice.h"
#include "dialog/DialogTextLookup.h"
#include "foundation/Console.h"
#include "object/PropertySet.h"
#include "tests/dialog/DialogTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dialogtest::DialogWorld;

// How many reports of a damaged dialog resource the console took since `console` was made.
int DamageReports(const cvtest::ConsoleErrorCount& console) {
    int reports = 0;
    for (const std::string& text : console.Texts())
        reports += text.find("cannot be read: the file is damaged") != std::string::npos ? 1 : 0;
    return reports;
}

// A dialog "talk" whose one item has an exchange of one line, the line's proxy given.
struct OneLine {
    DialogResource resource;
    Ptr<DialogLine> line;

    explicit OneLine(int32_t langID) {
        Ptr<DialogDialog> dialog = resource.NewDialog();
        dialog->mName = "talk";
        Ptr<DialogItem> item;
        dialog->GetBranch(0)->mItems.PushBack(resource.CreateItem(&item, String("ask")));
        Ptr<DialogExchange> exchange = dialogtest::AddExchange(resource, *item, {langID});
        line = exchange->GetLine(0);
    }
};

// A line detached from the database keeps its text through the file, with no id; one still attached
// comes back by its id.
TEST(DialogFile, ADetachedLineKeepsItsText) {
    DialogWorld world;
    OneLine detached(2);
    detached.line->mLangResProxy.Detach();
    ASSERT_EQ(detached.line->mLangResProxy.mLangID, LanguageResourceProxy::kNoResource);
    const std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(detached.resource);
    DialogResource read;
    ASSERT_TRUE(cvtest::ReadDescribed(bytes, read));
    Ptr<DialogLine> line =
        read.FindDialog(String("talk"))->GetBranch(0)->GetItem(0)->GetExchange(0)->GetLine(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->mLangResProxy.mLangID, LanguageResourceProxy::kNoResource);
    EXPECT_EQ(line->GetText(true, false), "Goodbye");

    OneLine attached(1);
    const std::vector<uint8_t> attachedBytes = cvtest::WriteDescribedChecked(attached.resource);
    DialogResource readAttached;
    ASSERT_TRUE(cvtest::ReadDescribed(attachedBytes, readAttached));
    EXPECT_EQ(readAttached.GetLine(1)->mLangResProxy.mLangID, 1);
    EXPECT_EQ(readAttached.GetLine(1)->GetText(true, true), "Hello there");
}

// Damaged files fail the read with one report of the resource and leave it without elements: a count
// that asks for more elements than the bytes hold, an element that says it is of another kind than its
// map's, and a line whose detached text is cut short.
TEST(DialogFile, DamagedFilesFailWithOneReport) {
    DialogWorld world;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        // An empty resource ends with its six counts; the first then asks for 2^31 - 1 dialogs.
        DialogResource empty;
        std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(empty);
        const size_t first = bytes.size() - 6 * 4;
        for (size_t i = 0; i < 6 * 4; ++i)
            EXPECT_EQ(bytes[first + i], 0) << "the counts are the last bytes";
        bytes[first] = 0xFF;
        bytes[first + 1] = 0xFF;
        bytes[first + 2] = 0xFF;
        bytes[first + 3] = 0x7F;
        cases.push_back({"count past the end", bytes});
    }
    {
        OneLine wrongKind(1);
        wrongKind.resource.FindDialog(String("talk"))->mDialogElemType = DialogBase::eElemBranch;
        cases.push_back({"a dialog stored as a branch", cvtest::WriteDescribedChecked(wrongKind.resource)});
    }
    {
        // Lines come last when there are no texts: the detached text is the file's tail.
        OneLine cut(2);
        cut.line->mLangResProxy.Detach();
        std::vector<uint8_t> bytes = cvtest::WriteDescribedChecked(cut.resource);
        bytes.resize(bytes.size() - 3);
        cases.push_back({"a cut proxy", bytes});
    }
    for (const Case& c : cases) {
        const cvtest::ConsoleErrorCount console;
        DialogResource read;
        EXPECT_FALSE(cvtest::ReadDescribed(c.bytes, read)) << c.name;
        EXPECT_EQ(DamageReports(console), 1) << c.name;
        EXPECT_TRUE(read.mResDialogs.empty() && read.mResBranches.empty() && read.mResItems.empty() &&
                    read.mResExchanges.empty() && read.mResLines.empty() && read.mResTexts.empty())
            << c.name;
    }
}

// The dialog system in use, read once a run from "dialog_system_info.prop": 2 selects the Dlg graph;
// another value (a negative one too), a missing key or a missing file the legacy system. Switching to the Dlg
// graph sticks, even over the file; switching back is refused with a console line.
TEST(DialogFile, DialogSystemChoice) {
    struct Case {
        const char* name;
        bool file;
        bool key;
        int32_t version;
        bool dlg;
    };
    const Case cases[] = {
        {"no file", false, false, 0, false}, {"no key", true, false, 0, false},
        {"version 1", true, true, 1, false}, {"version 2", true, true, 2, true},
        {"version 3", true, true, 3, false}, {"version -3", true, true, -3, false},
    };
    for (const Case& c : cases) {
        DialogWorld world;
        if (c.file) {
            PropertySet info;
            info.SetKeyValue(Symbol("Other Key"), int32_t(2), true);
            if (c.key)
                info.SetKeyValue(Symbol(kDialogSystemVersionKey), c.version, true);
            ASSERT_TRUE(world.WriteObject(kDialogSystemInfoFile, info)) << c.name;
        }
        ResetDialogSystemVersion();
        EXPECT_EQ(IsDlg20SystemEnabled(), c.dlg) << c.name;
        // Read once: a file, or the set loaded from it, that says 2 from now on changes nothing until the
        // next reset.
        PropertySet later;
        later.SetKeyValue(Symbol(kDialogSystemVersionKey), int32_t(2), true);
        ASSERT_TRUE(world.WriteObject(kDialogSystemInfoFile, later)) << c.name;
        if (PropertySet* const loaded = Handle<PropertySet>(String(kDialogSystemInfoFile)).GetObject())
            loaded->SetKeyValue(Symbol(kDialogSystemVersionKey), int32_t(2), true);
        EXPECT_EQ(IsDlg20SystemEnabled(), c.dlg) << c.name;

        SetDlg20SystemEnabled(true);
        EXPECT_TRUE(IsDlg20SystemEnabled()) << c.name;
        const cvtest::ConsoleErrorCount console;
        SetDlg20SystemEnabled(false);
        EXPECT_TRUE(IsDlg20SystemEnabled()) << c.name;
        EXPECT_EQ(console.Texts().size(), 1u) << c.name;
        ResetDialogSystemVersion();
    }
}

// A text render object's words from a dialog resource: the named top-level text (case ignored) through
// its line, stripped of markup; a resource without that text names nothing; one that cannot be had is
// not loaded.
TEST(DialogFile, NamedTextsForTextObjects) {
    DialogWorld world;
    auto* const resource = new DialogResource;
    resource->NewText()->mName = "Plaque";
    resource->GetTextAt(0)->mLangResProxy.mLangID = 1;
    ObjCacheManager::Get()->AddObject(String("signs.dlg"), resource,
                                      GetMetaClassDescription<DialogResource>());
    std::string text = "unchanged";
    EXPECT_EQ(FindDialogResourceText("signs.dlg", "plaque", text), TextSourceLookup::eFound);
    EXPECT_EQ(text, "Hello there");
    text = "unchanged";
    EXPECT_EQ(FindDialogResourceText("signs.dlg", "door", text), TextSourceLookup::eNotFound);
    EXPECT_EQ(FindDialogResourceText("missing.dlg", "plaque", text), TextSourceLookup::eNotLoaded);
    EXPECT_EQ(text, "unchanged");
}

} // namespace
