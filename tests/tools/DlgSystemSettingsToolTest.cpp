// cvpack's dss command: the property groups of the Dlg system settings become the engine's ".dss" file
// that reads back with its groups in order; a wrong line fails with its number and writes nothing.
#include "tools/PackTool.h"

#include "dialog/Dlg.h"
#include "dialog/DlgSystemSettings.h"
#include "foundation/String.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The command runs before this test registers descriptions or makes a cache of its own. Those come
// afterwards, so the read-back works from the finished file alone and not from objects the command
// built.
TEST(DlgSystemSettingsTool, GroupsBecomeTheSettingsFile) {
    cvtest::TempDir temp;
    // The comment line makes no group, so four lines give three groups. The third line ends in
    // CRLF, and its file name must still come out clean.
    const std::string source =
        temp.WriteFile("settings.txt", "# map category set\n"
                                       "user all module_dlgProps_all.prop\n"
                                       "user 7 module_dlgProps_Jump.prop\r\n"
                                       "production children module_dlgProps_allChildren.prop\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"dss", source, temp.Path() + "/dialog_system_settings.dss"}, output),
              ePackTool_Done)
        << output.mErr;
    EXPECT_NE(output.mOut.find("dialog_system_settings.dss (3 groups)"), std::string::npos) << output.mOut;

    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterDlgDescriptions();
    ObjCacheManager cache;
    DlgSystemSettings read;
    const std::string file = temp.ReadFile("dialog_system_settings.dss");
    ASSERT_TRUE(cvtest::ReadDescribed(std::vector<uint8_t>(file.begin(), file.end()), read));
    ASSERT_EQ(read.mPropsMapUser.mGroupDefs.GetSize(), 2);
    // The words stand for fixed category numbers: "all" reads back as 1000 here and "children" as
    // 1002 below. A plain number such as 7 is kept as written.
    EXPECT_EQ(read.mPropsMapUser.mGroupDefs[0]->mGroupCat, 1000);
    EXPECT_EQ(read.mPropsMapUser.mGroupDefs[1]->mGroupCat, 7);
    EXPECT_EQ(read.mPropsMapUser.mGroupDefs[1]->miUniqueID, 2);
    // The cache keeps names case-blind.
    EXPECT_TRUE(read.mPropsMapUser.mGroupDefs[1]->mhProps.GetObjectName().EqualsIgnoreCase(
        "module_dlgProps_Jump.prop"));
    ASSERT_EQ(read.mPropsMapProduction.mGroupDefs.GetSize(), 1);
    EXPECT_EQ(read.mPropsMapProduction.mGroupDefs[0]->mGroupCat, 1002);
}

TEST(DlgSystemSettingsTool, WrongLinesFail) {
    cvtest::TempDir temp;
    // Each text is a whole source file, and the reason is the file name with the number of the bad
    // line. The first case puts a good line before the bad one, so it expects 2 and shows that a
    // good start still leaves no output.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"user all a.prop\nsomeone all a.prop\n", "settings.txt:2:"},
        {"user 18 a.prop\n", "settings.txt:1:"},
        {"production 999 a.prop\n", "settings.txt:1:"},
        {"user all\n", "settings.txt:1:"},
    };
    for (const auto& c : cases) {
        const std::string source = temp.WriteFile("settings.txt", c.text);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"dss", source, temp.Path() + "/bad.dss"}, output), ePackTool_Failed) << c.text;
        EXPECT_NE(output.mErr.find(c.reason), std::string::npos) << output.mErr;
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.dss")) << c.text;
    }
}

} // namespace
