// DialogLine and DialogText: the leaf elements that carry localised text, a spoken line of an exchange
// and a named display text of the resource.
#pragma once
#include <cstdint>

#include "dialog/DialogBase.h"
#include "lang/LanguageResourceProxy.h"

// The text a language proxy gives: read again from the current database on refresh when its id names a
// line there; otherwise the cached text stays (a refresh would empty it). Stripped: without the
// bracketed comments and acting directions, as the player is shown it.
String DialogLangText(LanguageResourceProxy& proxy, bool refresh, bool stripped);
// Visits the proxy's id when it names a line of the current database.
void VisitLangResProxy(const LanguageResourceProxy& proxy, DialogBase::LangResVisitor visit, void* context);

class DialogLine : public DialogBase {
public:
    explicit DialogLine(DialogResource* resource = nullptr);
    // Built for the source's resource, its base state through CopyFrom, and the proxy (id and record).
    DialogLine(const DialogLine& source);
    ~DialogLine() override = default;

    Handle<PropertySet> GetDefaultProps() override;
    // The line's own id, display-text exclusion or not.
    void VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse) override;
    int GetResourceID() override;
    MetaClassDescription* GetMetaClassDescription() override;
    // Sets the proxy's id to newID when it is oldID.
    virtual void ReplaceLangResID(int32_t oldID, int32_t newID);
    // The name under which the line's recording is filed: the voice data its line of the current
    // database names, else `prefix`, the running number zero-padded to `digits` and ".wav". Empty for a
    // line whose id names no line of the current database or whose line is silent.
    String GetVoiceFileName(int number, int digits, const String& prefix);
    static constexpr const char* kVoiceFileExtension = ".wav";

    // The line's text (see DialogLangText).
    String GetText(bool refresh, bool stripped) { return DialogLangText(mLangResProxy, refresh, stripped); }
    // Copies the source's base state and proxy; a line has no children.
    void Assign(const DialogLine& source);

    LanguageResourceProxy mLangResProxy;
};

class DialogText : public DialogBase {
public:
    explicit DialogText(DialogResource* resource = nullptr, const String& name = String());
    ~DialogText() override = default;

    // Texts have no default property set.
    Handle<PropertySet> GetDefaultProps() override { return Handle<PropertySet>(); }
    // The text's id unless display texts are excluded.
    void VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool recurse) override;
    // mName, whatever refresh says.
    const String& GetDisplayName(bool refresh) override;
    int GetResourceID() override;
    MetaClassDescription* GetMetaClassDescription() override;

    LanguageResourceProxy& GetLangResProxy() { return mLangResProxy; }
    String GetText(bool refresh, bool stripped) { return DialogLangText(mLangResProxy, refresh, stripped); }
    // Copies the source's base state, name and proxy.
    void Assign(const DialogText& source);

    String mName;
    LanguageResourceProxy mLangResProxy;
};

// "class DialogLine": Baseclass_DialogBase, mLangResProxy; operation 20 (the members); made, constructed
// and copied by reflection. "class DialogText": Baseclass_DialogBase, mName, mLangResProxy; operation 4.
template <> MetaClassDescription* GetMetaClassDescription<DialogLine>();
template <> MetaClassDescription* GetMetaClassDescription<DialogText>();
