// Fuzz target: the bytes read as a list of Dlg nodes by class tag (a count, then each node's class tag and
// the node by its kind's description), as a resource reads its nodes, in any of the stream forms.
#include <memory>

#include "dialog/Dlg.h"
#include "dialog/DlgContainerNodes.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgTaggedObjects.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/DlgFuzzTypes.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/logic/Note.h"

namespace {

using NodeList = std::vector<std::unique_ptr<DlgNode>>;

// The nodes read before the first failure, and whether the whole list read.
bool ReadNodes(const uint8_t* data, size_t size, NodeList& nodes) {
    MetaStream s;
    if (!s.OpenOwnedFile(
            std::make_unique<MetaStreamMemoryFile>("fuzz.dlog", std::vector<uint8_t>(data, data + size)),
            MetaStream::eMetaStream_Read))
        return false;
    uint32_t count = 0;
    if (!DlgReadTaggedCount(s, count, "node"))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        void* const node = DlgReadTagged(s, GetMetaClassDescription<DlgNode>(), "node");
        if (!node)
            return false;
        nodes.emplace_back(static_cast<DlgNode*>(node));
    }
    return true;
}

void WriteNodes(const NodeList& nodes, int form, std::vector<uint8_t>& bytes) {
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.dlog", &bytes),
                    MetaStream::eMetaStream_Write, 0, (form & 1) != 0);
    s.SetWriteEnciphered((form & 2) != 0);
    uint32_t count = uint32_t(nodes.size());
    s.Serialize(count);
    for (const std::unique_ptr<DlgNode>& node : nodes)
        if (!DlgWriteTagged(s, *node))
            FuzzFail("a node cannot be written");
    if (!s.Close())
        FuzzFail("the writer cannot make a seed");
}

} // namespace

// Whatever the bytes, the read ends cleanly and gives back no more nodes than the file had bytes; every
// node read is of a registered kind, copies apart from its source and writes again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterDlgFuzzTypes();
    NodeList nodes;
    ReadNodes(data, size, nodes);
    if (nodes.size() > size)
        FuzzFail("more nodes than the file held bytes");
    for (const std::unique_ptr<DlgNode>& node : nodes) {
        if (node->GetTypeID() < 1 || node->GetTypeID() > kDlgLastNodeTypeID)
            FuzzFail("a node of no registered kind");
        if (auto* const exchange = dynamic_cast<DlgNodeExchange*>(node.get()))
            if (exchange->GetLines() && exchange->GetLines()->mLines.size() > size)
                FuzzFail("more lines than the file held bytes");
        void* const copy = DlgCloneObject(*node, GetMetaClassDescription<DlgNode>());
        if (!copy)
            FuzzFail("a node read cannot be copied");
        delete static_cast<DlgNode*>(copy);
    }
    std::vector<uint8_t> again;
    WriteNodes(nodes, 0, again);
    return 0;
}

// One node of each of the seventeen kinds, the containers with children and the exchange with notes,
// lines and entries, in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterDlgFuzzTypes();
    NodeList nodes;
    nodes.emplace_back(new DlgNodeCancelChoices);
    auto* const choices = new DlgNodeChoices;
    auto* const choice = new DlgChoice;
    choice->AddCondition(new DlgConditionTime);
    choices->mChoices.AddChild(choice);
    choices->mPreChoice.AddChild(new DlgChoicesChildPre);
    choices->mPostChoice.AddChild(new DlgChoicesChildPost);
    nodes.emplace_back(choices);
    auto* const conditional = new DlgNodeConditional;
    conditional->mCases.AddChild(new DlgConditionalCase);
    nodes.emplace_back(conditional);
    nodes.emplace_back(new DlgNodeChore);
    auto* const exchange = new DlgNodeExchange;
    const int32_t note = exchange->GetOrCreateNotes()->AddNote();
    DlgLine& line = exchange->GetOrCreateLines()->mLines[1];
    line.miUniqueID = 1;
    line.mLangResProxy.mID = 77;
    exchange->mEntries.PushBack({1, DlgNodeExchange::Entry::eLine});
    exchange->mEntries.PushBack({note, DlgNodeExchange::Entry::eNote});
    nodes.emplace_back(exchange);
    nodes.emplace_back(new DlgNodeExit);
    nodes.emplace_back(new DlgNodeIdle);
    auto* const jump = new DlgNodeJump;
    jump->mJumpToName = Symbol("target");
    nodes.emplace_back(jump);
    nodes.emplace_back(new DlgNodeLogic);
    auto* const notes = new DlgNodeNotes;
    notes->mNoteText = "note";
    nodes.emplace_back(notes);
    nodes.emplace_back(new DlgNodeMarker);
    auto* const script = new DlgNodeScript;
    script->mScriptText = "x = 1";
    nodes.emplace_back(script);
    auto* const sequence = new DlgNodeSequence;
    sequence->mElements.AddChild(new DlgNodeSequence::Element);
    nodes.emplace_back(sequence);
    auto* const parallel = new DlgNodeParallel;
    parallel->mPElements.AddChild(new DlgNodeParallel::PElement);
    nodes.emplace_back(parallel);
    nodes.emplace_back(new DlgNodeStart);
    nodes.emplace_back(new DlgNodeText);
    auto* const wait = new DlgNodeWait;
    wait->AddCondition(new DlgConditionInput);
    nodes.emplace_back(wait);
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        std::vector<uint8_t> bytes;
        WriteNodes(nodes, form, bytes);
        out.push_back(std::move(bytes));
    }
}
