// Fuzz target: a ".dlg" file read into a legacy dialog resource, and the same bytes read as a single
// item and exchange, in any of the stream forms.
#include "chore/ChoreMeta.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogMeta.h"
#include "dialog/DialogResource.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/logic/LogicMetaTypes.h"
#include "game/logic/Rule.h"
#include "lang/LangMetaTypes.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

void RegisterDialogResourceReadTypes() {
    RegisterMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterChoreDescriptions();
    RegisterDialogDescriptions();
}

// Every id a list names resolves through a map or is passed over: walking all of them must not crash.
void WalkEverything(DialogResource& resource) {
    for (int i = 0; i < resource.mDialogs.GetSize(); ++i)
        if (Ptr<DialogDialog> dialog = resource.GetDialogAt(i)) {
            dialog->GetStartBranch();
            for (int b = 0; b < dialog->mBranches.GetSize(); ++b)
                if (Ptr<DialogBranch> branch = dialog->GetBranch(b))
                    for (int k = 0; k < branch->mItems.GetSize(); ++k)
                        if (Ptr<DialogItem> item = branch->GetItem(k))
                            item->GetDisplayName(false);
        }
    resource.FindSoloItem(String("x"), true);
}

} // namespace

// Whatever the bytes, each read ends cleanly; a resource holds no more elements than the file had bytes,
// and one that failed to read holds none.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterDialogResourceReadTypes();
    {
        DialogResource resource;
        const bool read = FuzzReadObject(data, size, "fuzz.dlg", resource);
        const size_t held = resource.mResDialogs.size() + resource.mResBranches.size() +
                            resource.mResItems.size() + resource.mResExchanges.size() +
                            resource.mResLines.size() + resource.mResTexts.size();
        if (held > size)
            FuzzFail("the resource holds more elements than the file held bytes");
        if (!read && held != 0)
            FuzzFail("a failed read left elements behind");
        WalkEverything(resource);
    }
    DialogItem item;
    FuzzReadObject(data, size, "fuzz.dlg", item);
    DialogExchange exchange;
    FuzzReadObject(data, size, "fuzz.dlg", exchange);
    return 0;
}

// A small resource our own writer makes, in each stream form: a dialog with a rule on its branch, an
// exchange of two lines with a note, a solo item whose visibility goes round a loop of branches, and a
// text.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterDialogResourceReadTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        DialogResource resource;
        Ptr<DialogDialog> dialog = resource.NewDialog();
        dialog->mUID = 10;
        Ptr<DialogBranch> start = dialog->GetBranch(0);
        start->GetRule()->mConditions.mItems[String("A")].mName = "Game Logic";
        Ptr<DialogItem> item;
        start->mItems.PushBack(resource.CreateItem(&item, String("ask")));
        Ptr<DialogExchange> exchange;
        item->mExchanges.PushBack(resource.CreateExchange(&exchange));
        for (int i = 0; i < 2; ++i) {
            Ptr<DialogLine> line;
            exchange->AddLineElem(resource.CreateLine(&line));
            line->mLangResProxy.mLangID = 5 + i;
        }
        exchange->mNotes.AddNote();
        exchange->mElems.PushBack({1, DialogExchange::ExchangeElem::kTypeNote});
        // The solo item "x" the walk asks for shows only when the branch "loop" does, whose choices
        // show only when "loop" does.
        Ptr<DialogBranch> loop = dialog->AddNewBranch();
        loop->mName = "loop";
        for (int i = 0; i < 8; ++i)
            loop->AddNewItem(DialogBranch::eChoiceItems)->mDependentVisBranch = "LOOP";
        Ptr<DialogItem> solo = resource.NewSoloItem();
        solo->mName = "x";
        solo->mDependentVisBranch = "loop";
        resource.NewText();
        FuzzAppendSeed(resource, form, "seed.dlg", out);
    }
    // A dialog naming its one branch many times, the branch its one item, the item its one exchange and
    // the exchange its one line: every path down that tree is a different walk.
    constexpr int kListedTimes = 200;
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        DialogResource resource;
        Ptr<DialogDialog> dialog = resource.NewDialog();
        Ptr<DialogBranch> branch = dialog->GetBranch(0);
        Ptr<DialogItem> item;
        const int itemID = resource.CreateItem(&item, String("again"));
        Ptr<DialogExchange> exchange;
        const int exchangeID = resource.CreateExchange(&exchange);
        const int lineID = resource.CreateLine();
        const int branchID = dialog->mBranches[0];
        for (int i = 0; i < kListedTimes; ++i) {
            if (i > 0)
                dialog->mBranches.PushBack(branchID);
            branch->mItems.PushBack(itemID);
            item->mExchanges.PushBack(exchangeID);
            exchange->AddLineElem(lineID);
        }
        FuzzAppendSeed(resource, form, "again.dlg", out);
    }
}
