// The dialog modules' files: "module_dialog.prop" holds an empty dialog resource, dialog name and branch;
// "module_dialog_choice.prop" is written empty when it does not load and left alone when it does.
#include "foundation/String.h"
#include "lang/DialogModules.h"
#include "object/PropertySet.h"
#include "script/ScriptTypeGlue.h"
#include "tests/lang/LangTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

bool ReadSet(const std::string& path, PropertySet& read) {
    MetaStream stream;
    return stream.Open(path.c_str(), MetaStream::eMetaStream_Read) &&
           PerformMetaSerialize(stream, &read, GetMetaClassDescription<PropertySet>());
}

TEST(DialogModules, DialogModuleFileHoldsItsThreeKeys) {
    cvtest::LangWorld world;
    CreateDialogModuleProps();
    PropertySet read;
    ASSERT_TRUE(ReadSet(world.mTemp.Path() + "/game/Properties/Modules/module_dialog.prop", read));
    EXPECT_EQ(read.GetNumKeys(false), 3);
    String name("x");
    String branch("x");
    Handle<DialogResource> resource;
    EXPECT_TRUE(read.GetKeyValue(Symbol("Dialog Name"), name, false));
    EXPECT_TRUE(read.GetKeyValue(Symbol("Dialog Branch"), branch, false));
    EXPECT_TRUE(read.GetKeyValue(Symbol("Dialog Resource"), resource, false));
    EXPECT_EQ(name, "");
    EXPECT_EQ(branch, "");
    EXPECT_TRUE(resource.GetObjectName().empty());
}

TEST(DialogModules, ChoiceModuleFileIsMadeEmptyWhenMissing) {
    cvtest::LangWorld world;
    LoadDialogChoiceModuleProps();
    const std::string path = world.mTemp.Path() + "/game/Properties/Modules/module_dialog_choice.prop";
    ASSERT_TRUE(std::filesystem::exists(path));
    PropertySet made;
    ASSERT_TRUE(ReadSet(path, made));
    EXPECT_EQ(made.GetNumKeys(false), 0);
}

// A file the game ships is loaded; nothing is written.
TEST(DialogModules, ShippedChoiceModuleFileIsKept) {
    cvtest::LangWorld world;
    PropertySet shipped;
    shipped.SetKeyValue(Symbol("Choice Color"), String("blue"));
    ASSERT_TRUE(cvtest::LangWorld::WriteObject("module_dialog_choice.prop", shipped));
    LoadDialogChoiceModuleProps();
    EXPECT_FALSE(
        std::filesystem::exists(world.mTemp.Path() + "/game/Properties/Modules/module_dialog_choice.prop"));
}

} // namespace
