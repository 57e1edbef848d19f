// Trigger: an agent whose selectable box is a volume that calls script functions as the boxes of other
// agents of its scene (or of one named agent) enter and leave it.
#pragma once
#include <vector>

#include "foundation/LinkedList.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class PropertySet;
class Selectable;

// Object data of the agent's node (empty name), made for every agent that carries "module_trigger.prop"
// (which inherits "module_selectable.prop", so the agent has a selectable too). Triggers are listed in
// creation order. Main thread only.
class Trigger : public ListNode<Trigger> {
public:
    using TriggerList = LinkedList<Trigger>;

    static constexpr const char* kModulePropsName = "module_trigger.prop";
    static constexpr const char* kKeyEnteredCallback = "Trigger Entered Callback";
    static constexpr const char* kKeyExitedCallback = "Trigger Exited Callback";
    static constexpr const char* kKeyTargetName = "Trigger Target Name";
    static constexpr const char* kKeyEnabled = "Trigger Enabled";

    // Enabled, no agent, names empty; appended to the list.
    Trigger();
    // The agent, inside list, names and switch of the other, unbound; appended to the list.
    Trigger(const Trigger& other);
    Trigger& operator=(const Trigger&) = delete;
    // Unbinds its key callbacks and leaves the list.
    ~Trigger();

    static const TriggerList& GetList();

    // ---- the module ----
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    static Trigger* FindForAgent(const Agent& agent);
    // Takes the agent, binds the four trigger keys and runs them once.
    void SetAgent(Agent* agent);
    // Writes "module_trigger.prop" (parent "module_selectable.prop"); false when it cannot be written.
    static bool CreateModuleProps();

    // ---- the keys' setters: the value is stored, nothing else changes ----
    void SetEnteredCallback(const String& name) { mEnteredCallback = name; }
    void SetExitedCallback(const String& name) { mExitedCallback = name; }
    void SetTargetName(const String& name) { mTargetName = name; }
    void SetEnabled(bool enabled) { mbEnabled = enabled; }

    // ---- the frame ----
    // Every enabled trigger with a selectable tests its candidates, in list order; the entered and
    // exited functions are called once every trigger has been tested, in the order found.
    static void UpdateAll();
    // All scenes close: every inside list empties, nothing is called.
    static void ClearAllInside();
    // The agent is being torn down: its selectable leaves every other trigger's inside list, quietly.
    static void ForgetAgent(Agent& agent);
    // A selectable goes: no inside list may keep it.
    static void ForgetSelectable(const Selectable* selectable);

    Agent* GetAgent() const { return mpAgent; }
    const std::vector<Selectable*>& GetInside() const { return mInside; }
    bool IsEnabled() const { return mbEnabled; }

private:
    template <class> friend struct MetaTypeTable;
    struct PendingCall;

    // The enter or exit test of one pair; a call found is appended to `calls`.
    void TestSelectable(Selectable& own, Selectable& other, std::vector<PendingCall>& calls);
    // The call an enter or exit makes (none when no name can be formed).
    void FireCallback(Selectable& other, bool entered, std::vector<PendingCall>& calls);
    bool IsInside(const Selectable* selectable) const;
    void RemoveInside(const Selectable* selectable);

    Agent* mpAgent = nullptr;
    std::vector<Selectable*> mInside;
    String mEnteredCallback;
    String mExitedCallback;
    String mTargetName;
    bool mbEnabled = true;
    bool mbBound = false;
};

template <> MetaClassDescription* GetMetaClassDescription<Trigger>();
