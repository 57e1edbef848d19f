// Stand-in Dlg node and child kinds for the graph tests (the real kinds are registered by their own
// library part): nodes of given class flags and type ids, a container with pre-choice, choice and
// post-choice sets, and a choice child that counts the live children. Also a small graph built in memory.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "dialog/Dlg.h"
#include "dialog/DlgChildSet.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgMetaFunctions.h"
#include "dialog/DlgNode.h"
#include "object/MetaClassTable.h"

namespace dlgtest {

class TestChoice : public DlgChild {
public:
    TestChoice() { ++sLive; }
    TestChoice(const TestChoice& other) : DlgChild(other) { ++sLive; }
    ~TestChoice() override { --sLive; }
    MetaClassDescription* GetMetaClassDescription() override {
        return ::GetMetaClassDescription<TestChoice>();
    }
    void* GetObject() override { return this; }
    int32_t GetTypeID() const override { return 100; }
    // The choice kind's record (filled when the kinds are registered).
    DlgChildClassInfo* GetClassInfo() override { return GetDlgChildKindRecord(100); }
    const char* GetExportLabel() const override { return "Choice:"; }

    static inline int sLive = 0;
};

class TestChoiceSet : public DlgChildSet {
public:
    MetaClassDescription* GetChildMetaClassDescription() override {
        return ::GetMetaClassDescription<TestChoice>();
    }
    MetaClassDescription* GetMetaClassDescription() override {
        return ::GetMetaClassDescription<TestChoiceSet>();
    }
};

template <uint32_t kFlags, int32_t kType> class TestNode : public DlgNode {
public:
    TestNode() = default;
    TestNode(const TestNode&) = default;
    MetaClassDescription* GetMetaClassDescription() override { return ::GetMetaClassDescription<TestNode>(); }
    void* GetObject() override { return this; }
    uint32_t& GetClassFlags() override {
        static uint32_t sFlags = kFlags;
        return DlgKindClassFlags(sFlags, kFlags);
    }
    int32_t GetTypeID() const override { return kType; }
    DlgNodeClassInfo* GetClassInfo() override { return GetDlgNodeKindRecord(kType); }
};
using ChoreNode = TestNode<0x01, 3>;
using JumpNode = TestNode<0x02, 7>;
using TextNode = TestNode<0x54, 12>;

// Class flags 0x61: an action container whose sets the walks visit pre-choices, choices, post-choices.
class ChoicesNode : public TestNode<0x61, 1> {
public:
    ChoicesNode() { Register(); }
    ChoicesNode(const ChoicesNode& other)
        : TestNode<0x61, 1>(other), mPreChoices(other.mPreChoices), mChoices(other.mChoices),
          mPostChoices(other.mPostChoices) {
        Register();
    }
    MetaClassDescription* GetMetaClassDescription() override {
        return ::GetMetaClassDescription<ChoicesNode>();
    }
    void* GetObject() override { return this; }
    int CollectChildSets(DCArray<Ptr<DlgChildSet>>& out) override {
        out.PushBack(Ptr<DlgChildSet>(&mPreChoices));
        out.PushBack(Ptr<DlgChildSet>(&mChoices));
        out.PushBack(Ptr<DlgChildSet>(&mPostChoices));
        return out.GetSize();
    }
    DlgChildSet* GetPrimaryChildSet() override { return &mChoices; }

    TestChoiceSet mPreChoices;
    TestChoiceSet mChoices;
    TestChoiceSet mPostChoices;

private:
    void Register() {
        AddChildSet(Symbol("pre-choices"), &mPreChoices);
        AddChildSet(Symbol("choices"), &mChoices);
        AddChildSet(Symbol("post-choices"), &mPostChoices);
    }
};

} // namespace dlgtest

template <> struct MetaTypeTable<dlgtest::TestChoice> {
    static constexpr const char* kName = "class TestChoice";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<dlgtest::TestChoice, DlgObjIDOwner>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<dlgtest::TestChoice, DlgChild>("Baseclass_DlgChild")};
};
template <> struct MetaTypeTable<dlgtest::TestChoiceSet> {
    static constexpr const char* kName = "class TestChoiceSet";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<dlgtest::TestChoiceSet, DlgChildSet>("Baseclass_DlgChildSet")};
};
template <uint32_t F, int32_t T> struct MetaTypeTable<dlgtest::TestNode<F, T>> {
    static const char* Name() {
        static const std::string name = "class TestNode" + std::to_string(T);
        return name.c_str();
    }
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<dlgtest::TestNode<F, T>, DlgObjIDOwner>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<dlgtest::TestNode<F, T>, DlgNode>("Baseclass_DlgNode")};
};
template <> struct MetaTypeTable<dlgtest::ChoicesNode> {
    static constexpr const char* kName = "class TestChoicesNode";
    static constexpr const MetaObjectFunctionTable* kFunctions =
        &DlgConcreteFunctions<dlgtest::ChoicesNode, DlgObjIDOwner>::kTable;
    static constexpr MetaMemberEntry kMembers[] = {
        MetaBaseClass<dlgtest::ChoicesNode, DlgNode>("Baseclass_DlgNode"),
        MetaMember<&dlgtest::ChoicesNode::mPreChoices>("mPreChoices"),
        MetaMember<&dlgtest::ChoicesNode::mChoices>("mChoices"),
        MetaMember<&dlgtest::ChoicesNode::mPostChoices>("mPostChoices"),
    };
};

namespace dlgtest {

// A node of kind N with the id and name of the text, owned by the resource.
template <class N> N* AddNode(Dlg& dlg, const char* id) {
    N* const node = new N;
    node->mDlgObjID = DlgObjID(id);
    node->mName = Symbol(id);
    node->OnCreated();
    dlg.AppendNode(node);
    return node;
}

template <class C> C* AddChild(DlgChildSet& set, const char* id) {
    C* const child = new C;
    child->mDlgObjID = DlgObjID(id);
    child->mName = Symbol(id);
    set.AddChild(child);
    return child;
}

// The chain of the head: its first node starts the chain and names the head; the others link in order.
inline void MakeChain(DlgChainHead& head, std::initializer_list<DlgNode*> nodes) {
    DlgNode* previous = nullptr;
    for (DlgNode* node : nodes) {
        if (!previous) {
            head.mLink.SetTarget(node->mDlgObjID);
            node->mFlags.mFlags |= kDlgNodeFlag_ChainStart;
            node->mPrev.SetTarget(head.mDlgObjID);
        } else {
            previous->mNext.SetTarget(node->mDlgObjID);
            node->mPrev.SetTarget(previous->mDlgObjID);
        }
        previous = node;
    }
}

// Folder "folderA" with folder child "fa1": start -> choices -> exit; the choices' three choices "ch1"
// (line1 -> deep, a data node), "ch2" (empty) and "ch3" (line3). Folder "folderB" with "fb1": text.
struct SmallGraph {
    Dlg dlg;
    DlgFolder* folderA = new DlgFolder;
    DlgFolder* folderB = new DlgFolder;
    ChoreNode* start;
    ChoicesNode* choices;
    ChoreNode* exit;
    ChoreNode* line1;
    TextNode* deep;
    ChoreNode* line3;
    TextNode* text;

    SmallGraph() {
        dlg.mDlgObjID = DlgObjID("intro");
        dlg.mName = "Intro.dlog";
        folderA->mDlgObjID = DlgObjID("folderA");
        folderA->mName = Symbol("Main");
        folderB->mDlgObjID = DlgObjID("folderB");
        folderB->mName = Symbol("Barks");
        dlg.AppendFolder(folderA);
        dlg.AppendFolder(folderB);
        DlgFolderChild* const fa1 = AddChild<DlgFolderChild>(*folderA, "fa1");
        DlgFolderChild* const fb1 = AddChild<DlgFolderChild>(*folderB, "fb1");
        start = AddNode<ChoreNode>(dlg, "start");
        choices = AddNode<ChoicesNode>(dlg, "choices");
        exit = AddNode<ChoreNode>(dlg, "exit");
        line1 = AddNode<ChoreNode>(dlg, "line1");
        deep = AddNode<TextNode>(dlg, "deep");
        line3 = AddNode<ChoreNode>(dlg, "line3");
        text = AddNode<TextNode>(dlg, "text");
        TestChoice* const ch1 = AddChild<TestChoice>(choices->mChoices, "ch1");
        AddChild<TestChoice>(choices->mChoices, "ch2");
        TestChoice* const ch3 = AddChild<TestChoice>(choices->mChoices, "ch3");
        MakeChain(*fa1, {start, choices, exit});
        MakeChain(*ch1, {line1, deep});
        MakeChain(*ch3, {line3});
        MakeChain(*fb1, {text});
        choices->SetChildSetParents();
        dlg.RebuildOwnerIndex();
    }
};

} // namespace dlgtest
