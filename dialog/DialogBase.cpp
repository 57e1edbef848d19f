// The element base: copying, the rule made on demand, the background chore, the dependent branch test,
// the rule's name and the stream form every element shares.
#include "dialog/DialogBase.h"

#include <map>

#include "chore/Chore.h"
#include "chore/StyleGuide.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogResource.h"
#include "game/logic/GameLogic.h"
#include "game/logic/Rule.h"
#include "object/MetaContainers.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

namespace {

// A dependent branch's items may depend on other branches in turn: data can close that into a loop, or
// make long chains in which every item of a branch asks the next branch again. The outermost test keeps
// what it has worked out: a branch met again while its own test runs fails closed, one already worked
// out answers its result, so a test visits each branch once. Past this depth it fails closed too,
// keeping the stack small.
constexpr int kMaxDependentBranchDepth = 16;
enum class BranchTest { eRunning, eVisible, eHidden };
struct DependentBranchTests {
    int mDepth = 0;
    std::map<const DialogBranch*, BranchTest> mBranches;
};
DependentBranchTests gDependentBranchTests;

} // namespace

DialogBase::DialogBase(DialogResource* resource) : mpResource(resource) {}

DialogBase::~DialogBase() {
    mpStyleGuideRefs.reset();
    mpRule.reset();
    mFlags.mFlags &= ~kFlagHasRule;
}

const String& DialogBase::GetDisplayName(bool) {
    static const String sEmpty;
    return sEmpty;
}

void DialogBase::VisitLangResIDs(LangResVisitor, void*, bool, bool) {}

void DialogBase::CollectLangResIDs(DArray<int>& ids, bool skipDisplayText, bool recurse) {
    VisitLangResIDs([](int32_t id, void* context) { static_cast<DArray<int>*>(context)->PushBack(id); }, &ids,
                    skipDisplayText, recurse);
}

void DialogBase::CountLangResIDs(Map<int, int>& counts, bool skipDisplayText, bool recurse) {
    VisitLangResIDs([](int32_t id, void* context) { ++(*static_cast<Map<int, int>*>(context))[id]; }, &counts,
                    skipDisplayText, recurse);
}

void DialogBase::RefreshStyleGuides(bool propagate) {
    if (propagate && mpResource)
        mpResource->RefreshStyleGuideRefs();
}

Map<String, StyleGuideRef> DialogBase::MergeStyleGuides(const Map<String, StyleGuideRef>& inherited) const {
    if (!mpStyleGuideRefs)
        return inherited;
    Map<String, StyleGuideRef> merged;
    for (const StyleGuideRef& ref : *mpStyleGuideRefs) {
        String key = ref.mhStyleGuide.GetObjectName().GetFileNameWithoutExtension();
        key.ToLower();
        merged[key] = ref;
    }
    for (const auto& [key, ref] : inherited)
        merged.emplace(key, ref);
    return merged;
}

bool DialogBase::MoveChild(int, bool) {
    return true;
}

bool DialogBase::Move(bool up) {
    if (!mpResource)
        return false;
    if (mParentUID == 0)
        return mpResource->MoveTopLevelElement(mUID, up);
    DialogBase* const parent = mpResource->FindElementByUID(uint32_t(mParentUID));
    return parent && parent->MoveChild(GetResourceID(), up);
}

void DialogBase::CopyFrom(const DialogBase& source) {
    if (!mpResource)
        mpResource = source.mpResource;
    mDialogElemType = source.mDialogElemType;
    if (source.HasRule())
        GetRule()->Assign(*source.mpRule);
    mhBackgroundChore = source.mhBackgroundChore;
    mDependentVisBranch = source.mDependentVisBranch;
}

Rule* DialogBase::GetRule() {
    if (!mpRule) {
        mpRule = std::make_unique<Rule>();
        mpRule->mFlags.mFlags |= kRuleFlagOfElement;
        mpRule->SetTargetProps(GameLogic::GetPropsHandle());
    }
    mFlags.mFlags |= kFlagHasRule;
    return mpRule.get();
}

void DialogBase::SetStyleGuideRefs(DCArray<StyleGuideRef>* refs) {
    mpStyleGuideRefs.reset(refs);
}

Handle<Chore> DialogBase::GetBackgroundChore(bool inherit) {
    // GetObject stamps the record's use and loads the chore on demand.
    if (!mhBackgroundChore.IsEmpty() && mhBackgroundChore.GetObject())
        return mhBackgroundChore;
    if (!inherit || !mpResource || mParentUID == 0)
        return Handle<Chore>();
    DialogBase* const parent = mpResource->FindElementByUID(uint32_t(mParentUID));
    return parent ? parent->GetBackgroundChore(false) : Handle<Chore>();
}

Handle<DialogResource> DialogBase::GetResourceHandle() const {
    if (!mpResource || mpResource->mName.empty())
        return Handle<DialogResource>();
    return Handle<DialogResource>(mpResource->mName);
}

bool DialogBase::TestDependentVisBranch() {
    if (mDependentVisBranch.empty())
        return true;
    // The owning resource is the object the cache holds under its name; an element without one fails.
    if (!mpResource)
        return false;
    DialogBranch* branch = nullptr;
    for (const auto& [id, candidate] : mpResource->mResBranches)
        if (candidate && candidate->mName.EqualsIgnoreCase(mDependentVisBranch.View())) {
            branch = candidate.get();
            break;
        }
    if (!branch)
        return false;
    DependentBranchTests& tests = gDependentBranchTests;
    if (const auto known = tests.mBranches.find(branch); known != tests.mBranches.end())
        return known->second == BranchTest::eVisible;
    if (tests.mDepth >= kMaxDependentBranchDepth)
        return false;
    tests.mBranches[branch] = BranchTest::eRunning;
    ++tests.mDepth;
    bool visible = false;
    for (const int itemID : branch->mItems) {
        DialogItem* const item = mpResource->GetItem(itemID).get();
        if (item && item->IsAvailable() && !item->mbFallbackModeOn) {
            visible = true;
            break;
        }
    }
    --tests.mDepth;
    tests.mBranches[branch] = visible ? BranchTest::eVisible : BranchTest::eHidden;
    if (tests.mDepth == 0)
        tests.mBranches.clear();
    return visible;
}

void DialogBase::UpdateRuleName() {
    if (!mpRule)
        return;
    if (mpRule->IsEmpty()) {
        mpRule->mName = String();
        return;
    }
    String name = mpResource ? mpResource->mName : String();
    name += ":";
    name += GetDisplayName(true);
    mpRule->mName = name;
}

bool DialogBase::Serialize(MetaStream& stream) {
    // An empty rule is never stored, whichever way the stream goes.
    if ((mFlags.mFlags & kFlagHasRule) && (!mpRule || mpRule->IsEmpty())) {
        mpRule.reset();
        mFlags.mFlags &= ~kFlagHasRule;
    }
    if (stream.IsWrite())
        mbHasStyleGuides = mpStyleGuideRefs != nullptr;
    bool ok = DefaultMetaOperation_Serialize(this, ::GetMetaClassDescription<DialogBase>(), nullptr,
                                             &stream) != eMetaOp_Fail;
    if (ok && (mFlags.mFlags & kFlagHasRule))
        ok = GetRule()->Serialize(stream);
    if (ok && mbHasStyleGuides) {
        if (stream.IsRead())
            mpStyleGuideRefs = std::make_unique<DCArray<StyleGuideRef>>();
        ok = RunMetaOperation(mpStyleGuideRefs.get(), ::GetMetaClassDescription<DCArray<StyleGuideRef>>(),
                              nullptr, eMetaOp_Serialize, &stream) != eMetaOp_Fail;
    }
    return ok && !stream.HasError();
}
