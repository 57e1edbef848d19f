// Style: its type description (object operations only), lookups and attachment on a node, and the
// animation player's style hooks that reach it.
#include "chore/Style.h"

#include <new>

#include "anim/AnimationManager.h"
#include "foundation/Symbol.h"
#include "object/MetaClassTable.h"
#include "object/MetaObjectFunctions.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

// Made as a base style; deleted as whatever derived style it is, so its storage goes back the way the
// derived object was made (operator new).
void* NewStyle() {
    return new (std::nothrow) Style();
}
void DeleteStyle(void* p) {
    delete static_cast<Style*>(p);
}
void ConstructStyle(void* p) {
    if (p)
        ::new (p) Style();
}
void DestroyStyle(void* p) {
    if (p)
        static_cast<Style*>(p)->~Style();
}
constexpr MetaObjectFunctionTable kStyleFunctions{NewStyle, DeleteStyle,  ConstructStyle,
                                                  nullptr,  DestroyStyle, nullptr};

void OnStyleKeyAnimated(Agent& agent, PlaybackController* controller, AnimationValueInterfaceBase* value) {
    if (Style* const style = Style::Find(agent))
        style->OnAnimatedKey(controller, value);
}

void OnStyleControllerRemoved(Agent& agent, PlaybackController* controller) {
    if (Style* const style = Style::Find(agent))
        style->OnControllerRemoved(controller);
}

} // namespace

template <> struct MetaTypeTable<Style> {
    static constexpr const char* kName = "class Style";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kStyleFunctions;
};

template <> MetaClassDescription* GetMetaClassDescription<Style>() {
    return MetaClassDescriptionFromTable<Style>();
}

Style::~Style() = default;

bool Style::OnAnimatedKey(PlaybackController*, AnimationValueInterfaceBase*) {
    return true;
}

void Style::OnControllerRemoved(PlaybackController*) {}

Style* Style::Find(Node* node, const Symbol& name) {
    return node ? node->GetObjData<Style>(name, false) : nullptr;
}

Style* Style::Find(Agent& agent) {
    return Find(agent.GetNode(), Symbol());
}

Style* Style::Attach(Node* node, Style* style, const Symbol& name) {
    return node && style ? node->AddObjData<Style>(style, name) : nullptr;
}

void Style::InstallAnimationHooks() {
    gAnimationStyleHooks.OnAnimatedKey = &OnStyleKeyAnimated;
    gAnimationStyleHooks.OnControllerRemoved = &OnStyleControllerRemoved;
}
