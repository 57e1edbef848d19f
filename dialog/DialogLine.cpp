// Lines and texts: their construction, copies, keys in the resource and texts through the language proxy.
#include "dialog/DialogLine.h"

#include <string>

#include "dialog/DialogDefaults.h"
#include "dialog/DialogResource.h"
#include "foundation/BracketedText.h"
#include "lang/LanguageDatabase.h"

// Gives the two leaf elements their localised text, language ids and resource ids. Text requests
// from either type go through DialogLangText and id visits through VisitLangResProxy, and both ask
// the proxy whether it has a resource first. Copying takes the base state through CopyFrom and
// then assigns the proxy. Voice file naming bypasses the proxy's text and looks the line up in the
// current language database.
String DialogLangText(LanguageResourceProxy& proxy, bool refresh, bool stripped) {
    String text = proxy.GetText(refresh && proxy.HasResource());
    // Strips the local string, so a later unstripped request still gets the brackets.
    if (stripped)
        StripBracketedText(text);
    return text;
}

void VisitLangResProxy(const LanguageResourceProxy& proxy, DialogBase::LangResVisitor visit, void* context) {
    if (proxy.HasResource())
        visit(proxy.mLangID, context);
}

void DialogLine::VisitLangResIDs(LangResVisitor visit, void* context, bool, bool) {
    VisitLangResProxy(mLangResProxy, visit, context);
}

void DialogText::VisitLangResIDs(LangResVisitor visit, void* context, bool skipDisplayText, bool) {
    if (!skipDisplayText)
        VisitLangResProxy(mLangResProxy, visit, context);
}

DialogLine::DialogLine(DialogResource* resource) : DialogBase(resource) {
    mDialogElemType = eElemLine;
}

DialogLine::DialogLine(const DialogLine& source) : DialogBase(source.mpResource) {
    CopyFrom(source);
    mLangResProxy = source.mLangResProxy;
}

Handle<PropertySet> DialogLine::GetDefaultProps() {
    return FindDialogDefaults(kDefaultDialogLineProps);
}

int DialogLine::GetResourceID() {
    // A line that belongs to no resource reports 0.
    return mpResource ? mpResource->GetLineID(this) : 0;
}

MetaClassDescription* DialogLine::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DialogLine>();
}

void DialogLine::ReplaceLangResID(int32_t oldID, int32_t newID) {
    // Only the id is written; no text is read here.
    if (mLangResProxy.mLangID == oldID)
        mLangResProxy.mLangID = newID;
}

String DialogLine::GetVoiceFileName(int number, int digits, const String& prefix) {
    LanguageDatabase* const database = LanguageDatabase::GetCurrent().GetObject();
    const Ptr<LanguageResource> line = database && mLangResProxy.mLangID != LanguageResourceProxy::kNoResource
                                           ? database->FindResource(mLangResProxy.mLangID)
                                           : nullptr;
    // Tested before the voice data, so a silent line gets no name even when it names a recording.
    if (!line || (line->GetFlags() & LanguageResource::eFlag_IsSilent))
        return String();
    // A named recording wins; number, digits and prefix are then ignored.
    if (!line->mhVoiceData.GetObjectName().empty())
        return line->mhVoiceData.GetObjectName();
    std::string digitsText = std::to_string(number);
    // Number 7 with 3 digits gives "007", while 1234 stays whole. The test also keeps the unsigned
    // subtraction from wrapping.
    if (int(digitsText.size()) < digits)
        digitsText.insert(0, size_t(digits) - digitsText.size(), '0');
    String name = prefix;
    name += digitsText.c_str();
    name += kVoiceFileExtension;
    return name;
}

void DialogLine::Assign(const DialogLine& source) {
    CopyFrom(source);
    mLangResProxy = source.mLangResProxy;
}

DialogText::DialogText(DialogResource* resource, const String& name) : DialogBase(resource), mName(name) {
    mDialogElemType = eElemText;
}

const String& DialogText::GetDisplayName(bool) {
    return mName;
}

int DialogText::GetResourceID() {
    return mpResource ? mpResource->GetTextID(this) : 0;
}

MetaClassDescription* DialogText::GetMetaClassDescription() {
    return ::GetMetaClassDescription<DialogText>();
}

// CopyFrom decides which base fields carry over; a member added to DialogText needs its own
// assignment here.
void DialogText::Assign(const DialogText& source) {
    CopyFrom(source);
    mName = source.mName;
    mLangResProxy = source.mLangResProxy;
}
