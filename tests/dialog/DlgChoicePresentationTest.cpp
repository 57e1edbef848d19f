// The choice presentation set: its parent from the preference (an empty handle or a value of another
// type changes nothing), and the default files of the set and of the Dlg preferences read back with their
// keys.
#include "dialog/DlgChoicePresentation.h"

#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "filesys/FileSysBase.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/RenderMetaTypes.h"
#include "script/LanguageResProxy.h"
#include "tests/dialog/DlgKindsTestSupport.h"
#include "tests/logic/LogicTestSupport.h"

namespace {

using dlgkinds::KindsWorld;

// The presentation set and two candidate parents, all in memory.
struct PresentationWorld : KindsWorld {
    logictest::LogicWorld mEngine;
    Handle<PropertySet> mPresentation = logictest::LogicWorld::AddSet("module_dlg_choice_presentation.prop");
    Handle<PropertySet> mOld = logictest::LogicWorld::AddSet("old_look.prop");
    Handle<PropertySet> mNew = logictest::LogicWorld::AddSet("new_look.prop");
};

TEST(DlgChoicePresentation, ParentFromThePreference) {
    PresentationWorld world;
    PropertySet* const presentation = GetChoicePresentationProps().GetObject();
    ASSERT_EQ(presentation, world.mPresentation.GetObject());
    presentation->AddParent(world.mOld);

    SetChoicePresentationParent(Handle<PropertySet>());
    EXPECT_TRUE(presentation->IsMyParent(world.mOld, false));

    PropertySet* const prefs = GameEngine::GetPreferences();
    ASSERT_NE(prefs, nullptr);
    prefs->SetKeyValue(kPropKeyChoicePresentationProperties, String("new_look.prop"));
    OnChoicePresentationPropertiesChanged();
    EXPECT_TRUE(presentation->IsMyParent(world.mOld, false));

    prefs->SetKeyValue(kPropKeyChoicePresentationProperties, world.mNew);
    OnChoicePresentationPropertiesChanged();
    EXPECT_TRUE(presentation->IsMyParent(world.mNew, false));
    EXPECT_FALSE(presentation->IsMyParent(world.mOld, false));
    EXPECT_EQ(int(presentation->GetParentList().size()), 1);

    // A handle whose set cannot be had leaves the parent as it is.
    SetChoicePresentationParent(Handle<PropertySet>(String("missing_look.prop")));
    EXPECT_TRUE(presentation->IsMyParent(world.mNew, false));
    SetChoicePresentationParent(world.mOld);
    EXPECT_TRUE(presentation->IsMyParent(world.mOld, false));
    EXPECT_EQ(int(presentation->GetParentList().size()), 1);
}

// Written by the authoring steps into the pack folder, both files read back with their keys and types.
TEST(DlgChoicePresentation, DefaultFiles) {
    KindsWorld world;
    ASSERT_TRUE(CreateChoicePresentationModuleProps());
    ASSERT_TRUE(CreateDlgPreferenceFile());
    FileSysBase* const fs = FileSysBase::Get();
    EXPECT_TRUE(fs->ExistFile(String("module_dlg_choice_presentation.prop")));
    EXPECT_TRUE(fs->ExistFile(String("prefs_dlg.prop")));

    PropertySet* const presentation = GetChoicePresentationProps().GetObject();
    ASSERT_NE(presentation, nullptr);
    EXPECT_EQ(presentation->GetNumKeys(false), 2);
    const LanguageResProxy* const text =
        presentation->GetKeyValuePtr<LanguageResProxy>(Symbol("Choice Display Text"), false);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->mID, 0u);
    const Handle<C3Texture>* const icon =
        presentation->GetKeyValuePtr<Handle<C3Texture>>(Symbol("Choice Icon"), false);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->IsEmpty());

    PropertySet* const prefs = Handle<PropertySet>(String("prefs_dlg.prop")).GetObject();
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->GetNumKeys(false), 3);
    bool debugging = true;
    bool enable = true;
    EXPECT_TRUE(prefs->GetKeyValue(Symbol("Dialog Debugging Mode"), debugging, false));
    EXPECT_TRUE(prefs->GetKeyValue(Symbol("Enable Dialog System 2.0"), enable, false));
    EXPECT_FALSE(debugging);
    EXPECT_FALSE(enable);
    const Handle<PropertySet>* const parent =
        prefs->GetKeyValuePtr<Handle<PropertySet>>(Symbol("Choice Presentation Properties"), false);
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(parent->IsEmpty());
}

} // namespace
