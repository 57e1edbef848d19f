// The stored form of a Dlg resource (".dlog"): the resource's members, then its folders member-wise and
// its nodes by class tag; reading rebuilds the indexes and points the texts at the game language.
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "dialog/Dlg.h"
#include "dialog/DlgTaggedObjects.h"
#include "foundation/Console.h"
#include "game/logic/Rule.h"
#include "object/MetaContainers.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"

namespace {

// The fewest bytes a stored folder takes without member blocks: its id and name Symbols (12 each), its
// child count and its task (4 each).
constexpr uint64_t kLeastBytesPerFolder = 32;

// A failed read leaves the resource empty and says so once, unless the stream said why already.
int Refuse(Dlg& dlg, MetaStream& s, uint64_t mark, const char* why) {
    dlg.Clear(true);
    s.SetError();
    if (ConsoleBase::Get().CountErrorsSince(mark) == 0)
        ConsoleLine(eConsoleError, kDlgChannel) << s.GetFileName() << " cannot be read: " << why;
    return eMetaOp_Fail;
}

int Write(Dlg& dlg, MetaClassDescription* desc, MetaMemberDescription* member, MetaStream& s) {
    const bool ok = DefaultMetaOperation_Serialize(&dlg, desc, member, &s) != eMetaOp_Fail && !s.HasError();
    uint32_t folders = uint32_t(dlg.mFolders.GetSize());
    s.Serialize(folders);
    for (const Ptr<DlgFolder>& folder : dlg.mFolders)
        meta_container::Serialize(folder.get(), GetMetaClassDescription<DlgFolder>(), s);
    uint32_t nodes = uint32_t(dlg.mNodes.GetSize());
    s.Serialize(nodes);
    for (const Ptr<DlgNode>& node : dlg.mNodes)
        DlgWriteTagged(s, *node);
    return ok && !s.HasError() ? eMetaOp_Succeed : eMetaOp_Fail;
}

int Read(Dlg& dlg, MetaClassDescription* desc, MetaMemberDescription* member, MetaStream& s) {
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    // The embedded rules (logic nodes, rule conditions) bind their state sets only once the whole file
    // read well: a refused file makes none.
    RuleStatesAfterRead ruleStates(s);
    dlg.Clear(true);
    if (DefaultMetaOperation_Serialize(&dlg, desc, member, &s) == eMetaOp_Fail || s.HasError())
        return Refuse(dlg, s, mark, "its own members are damaged");
    uint32_t folders = 0;
    s.Serialize(folders);
    if (s.HasError() || uint64_t(folders) * kLeastBytesPerFolder > s.GetRemaining())
        return Refuse(dlg, s, mark, "its folder count passes the end");
    dlg.mFolders.Reserve(int(folders));
    for (uint32_t i = 0; i < folders; ++i) {
        auto* const folder = new DlgFolder;
        if (!meta_container::Serialize(folder, GetMetaClassDescription<DlgFolder>(), s) || s.HasError()) {
            delete folder;
            return Refuse(dlg, s, mark, "a folder is damaged");
        }
        dlg.AppendFolder(folder);
    }
    uint32_t nodes = 0;
    if (!DlgReadTaggedCount(s, nodes, "node"))
        return Refuse(dlg, s, mark, "its node count passes the end");
    dlg.mNodes.Reserve(int(nodes));
    for (uint32_t i = 0; i < nodes; ++i) {
        void* const node = DlgReadTagged(s, GetMetaClassDescription<DlgNode>(), "node");
        if (!node)
            return Refuse(dlg, s, mark, "a node is damaged");
        dlg.AppendNode(static_cast<DlgNode*>(node));
    }
    dlg.RebuildOwnerIndex();
    ruleStates.Bind(String(s.GetPath()));
    if (dlg.mFlags.mFlags & kDlgFlag_ExternalLangDB)
        dlg.mLangDB.Unlink();
    String language;
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(kPropKeyGameLanguage, language, true);
    dlg.SetLanguage(language);
    return eMetaOp_Succeed;
}

} // namespace

int DlgSerialize(void* obj, MetaClassDescription* desc, MetaMemberDescription* member, void* ud) {
    if (!obj || !ud)
        return eMetaOp_Fail;
    Dlg& dlg = *static_cast<Dlg*>(obj);
    MetaStream& s = *static_cast<MetaStream*>(ud);
    return s.IsWrite() ? Write(dlg, desc, member, s) : Read(dlg, desc, member, s);
}
