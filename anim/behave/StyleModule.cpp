// The style module: set-up and keys, applying slot idles through the acting service, the base idle, and
// the chores that animate the module's keys.
#include "anim/behave/StyleModule.h"

#include "anim/AnimOrChore.h"
#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/values/AnimationValueInterfaceBase.h"
#include "app/GameEngine.h"
#include "app/seams/Seams.h"
#include "chore/Chore.h"
#include "chore/StyleGuide.h"
#include "chore/StyleIdles.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/WeakPointer.h"
#include "object/MetaHandle.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

constexpr const char* kStyleIdlesOnKey = "Style Idles On";
constexpr const char* kBaseIdleKey = "Style Base Idle";
constexpr const char* kBaseIdleTimePreference = "Style Base Idle Transition Time";
constexpr float kBaseIdleFadeInSeconds = 0.5f;
constexpr float kBaseIdleFadeOutSeconds = 1.5f;
constexpr const char* kStyleGuideExtension = "style";
// PlayBaseIdle maps each of these spellings to the agent's name, so a chore whose row is written
// in one of them plays on this agent.
constexpr const char* kDefaultRowNames[] = {"default", "Default", "DEFAULT"};

using TextMethod = void (StyleModule::*)(String);
// A key callback receives only the new text, so the slot is carried as a template argument. The
// tables here turn a run-time slot into its method: slot 3 is entry 2.
constexpr TextMethod kIdleMethods[] = {
    &StyleModule::OnStyleIdleChanged<1>, &StyleModule::OnStyleIdleChanged<2>,
    &StyleModule::OnStyleIdleChanged<3>, &StyleModule::OnStyleIdleChanged<4>,
    &StyleModule::OnStyleIdleChanged<5>,
};
constexpr TextMethod kGuideMethods[] = {
    &StyleModule::OnStyleGuideChanged<1>, &StyleModule::OnStyleGuideChanged<2>,
    &StyleModule::OnStyleGuideChanged<3>, &StyleModule::OnStyleGuideChanged<4>,
    &StyleModule::OnStyleGuideChanged<5>,
};
using TextCallback = MethodOptimizedImpl<StyleModule, void(String)>;
using BoolCallback = MethodOptimizedImpl<StyleModule, void(bool)>;

// The fallback survives when there are no preferences, no set or no such key. The one preference
// serves both directions: set to 2 it makes the base idle fade in and out over 2 seconds, while
// without it the fades take 0.5 and 1.5.
float BaseIdleTime(float fallback) {
    float seconds = fallback;
    if (const Handle<PropertySet>* const prefs = GameEngine::GetPrefsHandle())
        if (PropertySet* const set = prefs->GetObject())
            set->GetKeyValue(Symbol(kBaseIdleTimePreference), seconds, true);
    return seconds;
}

// The dialog manager's current id: the instance creating controllers now, else the only running one.
int32_t LegacyDialogId() {
    return gDialogSeams.CurrentLegacyDialogID();
}

// Only the extension decides, in any letter case: "wave.CHORE" is played as it stands, while a
// text with another extension or none is looked up as a palette class of the guide.
bool IsFixedResource(const String& name) {
    const String extension = name.GetExtension();
    return extension.EqualsIgnoreCase("chore") || extension.EqualsIgnoreCase("anm");
}

// "Class (Group)": the group between the first "(" and the first ")", the class with every parenthesised
// span removed and blanks trimmed. Without both markers the whole name is the class.
void SplitClassAndGroup(const String& name, String& className, String& groupName) {
    const size_t open = name.find('(');
    const size_t close = name.find(')');
    if (open == String::npos || close == String::npos) {
        className = name;
        groupName = String();
        return;
    }
    // "Happy (Big)" gives the group "Big" and, from the loop below, the class "Happy". When the
    // first ")" comes before the first "(", the group is empty.
    groupName = close > open ? String(name.substr(open + 1, close - open - 1)) : String();
    std::string rest;
    int depth = 0;
    // The depth makes nested parentheses drop out as one span. A ")" with nothing open is ordinary
    // text and stays in the class name.
    for (const char c : name) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0)
            rest += c;
    }
    const size_t first = rest.find_first_not_of(" \t\r\n");
    const size_t last = rest.find_last_not_of(" \t\r\n");
    // Only the ends are trimmed, so blanks between words of the class stay. A name with nothing
    // outside its parentheses gives an empty class.
    className = first == std::string::npos ? String() : String(rest.substr(first, last - first + 1));
}

} // namespace

// ---- keys ----

String StyleModule::IdleKey(int32_t slot) {
    return slot == 1 ? String("Style Idle") : String("Style Idle" + std::to_string(slot));
}
String StyleModule::GuideKey(int32_t slot) {
    return slot == 1 ? String("Style Guide") : String("Style Guide" + std::to_string(slot));
}
String StyleModule::UserIdleKey(int32_t slot) {
    return String("User Idle " + std::to_string(slot));
}

// Null without an agent or when its set cannot be had, so callers test the result before they
// touch a key.
PropertySet* StyleModule::Props() const {
    return mpAgent ? mpAgent->GetAgentProps().GetObject() : nullptr;
}

// The slot must be 1 to 5, because slot - 1 indexes the method table directly.
void StyleModule::BindSlotKey(int32_t slot, bool guide) {
    if (PropertySet* const props = Props())
        props->AddKeyCallback(Symbol(guide ? GuideKey(slot) : IdleKey(slot)),
                              new TextCallback(this, (guide ? kGuideMethods : kIdleMethods)[slot - 1]));
}

// The callback on the stack serves only as a pattern for the removal: it names the same object and
// the same method that BindSlotKey registered, so both must pick from the tables in the same way.
void StyleModule::UnbindSlotKey(int32_t slot, bool guide) {
    if (PropertySet* const props = Props()) {
        const TextCallback like(this, (guide ? kGuideMethods : kIdleMethods)[slot - 1]);
        props->RemoveKeyCallback(Symbol(guide ? GuideKey(slot) : IdleKey(slot)), &like);
    }
}

// The order matters: the callbacks are bound, the node takes the module, and only then are the
// callbacks run. A callback can start a chore that ends the agent, and by then the module must
// belong to the node that goes with it.
void StyleModule::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module))
        return;
    auto* const style = new StyleModule(agent);
    PropertySet* const props = style->Props();
    if (props) {
        props->AddKeyCallback(Symbol(kStyleIdlesOnKey),
                              new BoolCallback(style, &StyleModule::OnStyleIdlesOnChanged));
        // Slots that are not persistent stay unbound here. OnAnimatedKey binds them when a chore
        // starts to animate their keys.
        for (int32_t slot = 1; slot <= kSlots; ++slot) {
            if (!StyleSwitches::IsPersistent(slot))
                continue;
            style->BindSlotKey(slot, false);
            style->BindSlotKey(slot, true);
            props->AddKeyCallback(Symbol(UserIdleKey(slot)),
                                  new TextCallback(style, &StyleModule::OnUserIdleChanged));
        }
    }
    // The node owns the module from here on.
    if (!Style::Attach(node, style, Symbol())) {
        // Nobody took the module, so it is freed here, and its destructor takes the callbacks
        // bound above off the set again.
        delete style;
        return;
    }
    // This brings the module in line with the values the agent's keys already hold, as if each had
    // just been set. Nothing may use the module after this call, since a callback can end the
    // agent.
    if (props)
        props->CallAllCallbacks(style);
}

// RefreshStyleIdles counts on each slot's idle key existing, if only as an empty text, so a new
// slot key needs its default here too.
bool StyleModule::CreateModuleProps() {
    PropertySet set;
    set.SetKeyValue(Symbol(kStyleIdlesOnKey), false);
    for (int32_t slot = 1; slot <= kSlots; ++slot) {
        set.SetKeyValue(Symbol(IdleKey(slot)), String());
        set.SetKeyValue(Symbol(GuideKey(slot)), String());
    }
    set.SetKeyValue(Symbol(kBaseIdleKey), AnimOrChore());
    for (int32_t slot = 1; slot <= kSlots; ++slot)
        set.SetKeyValue(Symbol(UserIdleKey(slot)), String());
    return WriteModulePropertyFile(kModulePropsName, set);
}

// OnAnimatedKey and OnControllerRemoved switch the key through this method, so under manual
// control a chore that comes or goes leaves the script's choice as it is.
void StyleModule::SetStyleIdlesOn(PropertySet& set, bool on) {
    if (!StyleSwitches::IsManualIdleControl())
        set.SetKeyValue(Symbol(kStyleIdlesOnKey), on);
}

// The cast also gives null when the agent carries a Style object of another kind.
StyleModule* StyleModule::Find(Agent& agent) {
    return dynamic_cast<StyleModule*>(Style::Find(agent));
}

StyleModule::StyleModule(Agent& agent) : mpAgent(&agent) {}

// The tracked controllers go first, while the agent and its keys can still be reached, because
// OnControllerRemoved resets keys and clears idles. The callbacks come off the set next, before
// the members they use are gone. One call of OnControllerRemoved empties every place that holds
// the same controller, so the loop passes over those later.
StyleModule::~StyleModule() {
    for (int i = 0; i < kSlots * 2; ++i)
        if (mTracked[i])
            OnControllerRemoved(mTracked[i].get());
    if (PropertySet* const props = Props())
        props->RemoveCallbacksOf(this);
    mpBaseIdle = nullptr;
    for (Ptr<PlaybackController>& c : mTracked)
        c = nullptr;
    mpAgent = nullptr;
}

// ---- slot idles ----

void StyleModule::SetStyleIdle(int32_t slot, const String& guideName, const String& idle, bool refresh) {
    PropertySet* const props = Props();
    bool on = false;
    // The guide name is required even for a fixed resource, which makes no other use of it. A
    // missing "Style Idles On" key counts as off.
    if (guideName.empty() || !props || !props->GetKeyValue(Symbol(kStyleIdlesOnKey), on, true) || !on)
        return;
    // One level of indirection: the text may name a String key that holds the idle.
    String name = idle;
    String named;
    if (props->GetKeyValue(Symbol(idle), named, true))
        name = named;
    // The id goes with the idle to the acting service. OnControllerRemoved later reads a status's
    // dialog id to tell whether a dialog owns it, with -1 for none.
    const int32_t dialog = LegacyDialogId();
    if (IsFixedResource(name)) {
        AnimOrChore resource;
        resource.SetName(name);
        SetStyleIdleResource(slot, mpAgent->GetName(), resource, refresh, dialog);
        return;
    }
    // The guide may be named with or without its extension. If it does not load, the slot keeps
    // what it has.
    String guideFile = guideName;
    guideFile.SetExtension(kStyleGuideExtension);
    const Handle<StyleGuide> guide(guideFile);
    StyleGuide* const styleGuide = guide.GetObject();
    if (!styleGuide)
        return;
    String className;
    String groupName;
    SplitClassAndGroup(name, className, groupName);
    // A class the guide does not know stays null and is passed on like that, the same null class
    // ClearStyleIdle hands over to end a slot's idle.
    ActingPaletteClass* const paletteClass = styleGuide->FindPaletteClass(className);
    // -1 stands for no particular group. It also remains when the named group is not found, so the
    // class is still applied, with a notice on the console.
    int32_t groupId = -1;
    if (paletteClass && !groupName.empty()) {
        if (ActingPaletteGroup* const group = paletteClass->FindPaletteGroup(groupName))
            groupId = group->miUniqueID;
        else
            ConsoleLine(eConsoleNotice, "Acting") << "style idle: no palette group " << groupName.c_str();
    }
    SetStyleIdlePaletteClass(slot, mpAgent->GetName(), guide, paletteClass, refresh, groupId, dialog);
}

bool StyleModule::RefreshStyleIdles() {
    // True says only that the agent is still there, so it is also the answer when there is no
    // property set and nothing was applied.
    PropertySet* const props = Props();
    if (!props)
        return true;
    // A slot's chore starts at once and may end the agent with this module.
    const WeakPtr<Agent> alive(mpAgent);
    // A missing key passes on the text read for the slot before (the module set defines every key).
    String text;
    for (int32_t slot = 1; slot <= kSlots; ++slot) {
        if (!StyleSwitches::IsPersistent(slot))
            continue;
        props->GetKeyValue(Symbol(IdleKey(slot)), text, true);
        SetStyleIdle(slot, mGuideNames[slot - 1], text, true);
        // From here the module itself may be deleted, so the loop leaves without reading a member
        // again.
        if (!alive)
            return false;
    }
    return true;
}

// No guide, no class, and -1 for both group and dialog: the request carries nothing to play, so it
// ends what the slot had.
void StyleModule::ClearStyleIdle(int32_t slot) {
    if (mpAgent)
        SetStyleIdlePaletteClass(slot, mpAgent->GetName(), Handle<StyleGuide>(), nullptr, true, -1, -1);
}

void StyleModule::PlayBaseIdle() {
    PropertySet* const props = Props();
    // A base idle that is already held is not restarted. StopBaseIdle has to let go of it before
    // another can begin.
    if (mpBaseIdle || !mpAgent || !props)
        return;
    AnimOrChore base;
    props->GetKeyValue(Symbol(kBaseIdleKey), base, true);
    const float fade = BaseIdleTime(kBaseIdleFadeInSeconds);
    // The animation wins when the value holds both; the chore is asked for only when no animation
    // can be had.
    if (Animation* const animation = base.mhAnim.GetObject()) {
        AnimationManager* const manager = AnimationManager::Get(*mpAgent, true);
        const Ptr<PlaybackController> controller(manager ? new PlaybackController() : nullptr);
        if (!controller)
            return;
        manager->mpAgent = mpAgent;
        // Held from before the animation is applied, so that the shared steps at the end find it
        // whichever branch ran.
        mpBaseIdle = controller;
        controller->SetLength(animation->mLength);
        controller->SetPriority(kBaseIdlePriority);
        manager->ApplyAnimation(controller.get(), animation);
        controller->SetName(animation->mName);
    } else if (Chore* const chore = base.mhChore.GetObject()) {
        const Ptr<PlaybackController> controller(new PlaybackController());
        if (!controller)
            return;
        Map<String, String> names;
        for (const char* row : kDefaultRowNames)
            names[String(row)] = mpAgent->GetName();
        // Stored before the chore starts, because afterwards the module may be gone. A callback
        // that asks for the base idle during the start also finds this one and does not begin a
        // second. The local pointer keeps the controller usable for the check that follows.
        mpBaseIdle = controller;
        // The rows start at once: an agent that is a camera has the chore's layer pushed, and a
        // camera-change callback there may end the agent, and this module with its node.
        const WeakPtr<Agent> alive(mpAgent);
        chore->CreateInstance(kBaseIdlePriority, &names, controller.get());
        // A camera-change callback may also end the chore: it stays ended, or it would loop with nothing
        // on it.
        if (!alive || controller->HasFlags(PlaybackController::eCtrl_Finished))
            return;
    } else {
        return;
    }
    // Reached only with a started animation or chore and a living agent; both kinds are played,
    // faded and looped in the same way.
    mpBaseIdle->Play();
    mpBaseIdle->FadeIn(fade, PlaybackController::eFadeCurve_Linear);
    mpBaseIdle->SetFlags(PlaybackController::eCtrl_Looping);
    const String& name = base.mhAnim.IsEmpty() ? base.mhChore.GetObjectName() : base.mhAnim.GetObjectName();
    ConsoleLine(eConsoleDebug, "Acting")
        << "base idle " << name.c_str() << " plays on " << mpAgent->GetName().c_str();
}

void StyleModule::StopBaseIdle() {
    if (!mpBaseIdle)
        return;
    mpBaseIdle->FadeOut(BaseIdleTime(kBaseIdleFadeOutSeconds), PlaybackController::eFadeCurve_Linear);
    // Let go at once, so that a new base idle can start while this one fades.
    mpBaseIdle = nullptr;
}

// ---- key callbacks ----

void StyleModule::OnStyleIdlesOnChanged(bool on) {
    // The slots are applied before the base idle. A false answer means this module may already be
    // deleted, so PlayBaseIdle must not be called on it.
    if (on) {
        if (RefreshStyleIdles())
            PlayBaseIdle();
        return;
    }
    // Slots that are not persistent are passed over: their idles are cleared by
    // OnControllerRemoved, when the chore that animates them goes.
    for (int32_t slot = 1; slot <= kSlots; ++slot)
        if (StyleSwitches::IsPersistent(slot))
            ClearStyleIdle(slot);
    StopBaseIdle();
}

// The idle is applied with the guide name last stored for the slot and without a refresh, unlike
// the pass in RefreshStyleIdles.
template <int Slot> void StyleModule::OnStyleIdleChanged(String text) {
    SetStyleIdle(Slot, mGuideNames[Slot - 1], text, false);
}

// Writing the same guide again is ignored, so a chore that sets the key each frame does not
// restart the idles. The new name is stored for every slot, but only a persistent one applies the
// idles at once; another slot uses it at its next idle change.
template <int Slot> void StyleModule::OnStyleGuideChanged(String text) {
    if (text == mGuideNames[Slot - 1])
        return;
    mGuideNames[Slot - 1] = text;
    if (StyleSwitches::IsPersistent(Slot))
        RefreshStyleIdles();
}

// The templates are declared in the header but defined here, so each slot needs its instantiation
// for code elsewhere to link. A sixth slot would need new lines here and new entries in both
// method tables.
template void StyleModule::OnStyleIdleChanged<1>(String);
template void StyleModule::OnStyleIdleChanged<2>(String);
template void StyleModule::OnStyleIdleChanged<3>(String);
template void StyleModule::OnStyleIdleChanged<4>(String);
template void StyleModule::OnStyleIdleChanged<5>(String);
template void StyleModule::OnStyleGuideChanged<1>(String);
template void StyleModule::OnStyleGuideChanged<2>(String);
template void StyleModule::OnStyleGuideChanged<3>(String);
template void StyleModule::OnStyleGuideChanged<4>(String);
template void StyleModule::OnStyleGuideChanged<5>(String);

// The new text is not needed: a slot's idle key can name a user idle key. With "Style Idle2"
// holding "User Idle 2", the refresh makes SetStyleIdle read the changed text through that name.
void StyleModule::OnUserIdleChanged(String) {
    RefreshStyleIdles();
}

// ---- chores animating the keys ----

bool StyleModule::OnAnimatedKey(PlaybackController* controller, AnimationValueInterfaceBase* value) {
    // False is answered only for a slot key that already has a tracked controller: the first one
    // keeps the key until OnControllerRemoved lets it go. Values that belong to no slot key are
    // answered with true and left alone.
    if (!value)
        return true;
    for (int32_t slot = 1; slot <= kSlots; ++slot)
        for (const bool guide : {false, true}) {
            const Symbol key(guide ? GuideKey(slot) : IdleKey(slot));
            if (value->mName != key)
                continue;
            Ptr<PlaybackController>& tracked = mTracked[Tracked(slot, guide)];
            if (tracked)
                return false;
            tracked = controller;
            PropertySet* const props = Props();
            // The key is made when missing, so that there is something for the chore to animate
            // and for the callback to watch.
            if (props && !props->ExistKey(key, true))
                props->SetKeyValue(key, String());
            // An animated guide alone does not switch style idles on; only an idle does.
            if (props && !guide)
                SetStyleIdlesOn(*props, true);
            // Persistent slots are bound at set-up, and a second binding would answer each change
            // twice. The others are watched only while a chore animates them.
            if (!StyleSwitches::IsPersistent(slot))
                BindSlotKey(slot, guide);
            return true;
        }
    return true;
}

// The search runs through all slots and does not stop at the first match, because one controller
// may animate several of the keys.
void StyleModule::OnControllerRemoved(PlaybackController* controller) {
    if (!controller)
        return;
    PropertySet* const props = Props();
    for (int32_t slot = 1; slot <= kSlots; ++slot)
        for (const bool guide : {false, true}) {
            Ptr<PlaybackController>& tracked = mTracked[Tracked(slot, guide)];
            if (tracked.get() != controller)
                continue;
            const bool persistent = StyleSwitches::IsPersistent(slot);
            // Unbound before the key is emptied below, so that the reset does not come back as a
            // change to apply.
            if (!persistent)
                UnbindSlotKey(slot, guide);
            if (guide) {
                if (!persistent && props)
                    props->SetKeyValue(Symbol(GuideKey(slot)), String());
            } else {
                // A status a legacy dialog owns is left to that dialog.
                const ActingPaletteClass::PaletteClassStatus* const status =
                    mpAgent ? FindStyleIdleStatus(slot, mpAgent->GetName()) : nullptr;
                if (!status || status->GetDialogID() == -1) {
                    // Switching off ends the persistent slots and the base idle through
                    // OnStyleIdlesOnChanged, unless manual control keeps the key as it is.
                    if (props)
                        SetStyleIdlesOn(*props, false);
                    if (!persistent && props)
                        props->SetKeyValue(Symbol(IdleKey(slot)), String());
                    // Needed because the switch-off above clears persistent slots only.
                    if (status && !persistent)
                        ClearStyleIdle(slot);
                }
            }
            // Let go last. From now on OnAnimatedKey accepts another controller for this key.
            tracked = nullptr;
        }
}
