// The game-logic state: the one property set that rules, Dlg conditions and legacy dialogs read and write
// by default ("runtime_game_logic.prop" from start-up on), and what scripts do to it.
#pragma once
#include "object/Handle.h"

class Agent;
class PropertySet;
class String;

// Main thread only. Every operation on the set loads it on demand and does nothing when it cannot be had
// (for example after SetAgent with an agent whose property set is gone).
namespace GameLogic {

// The name of the runtime set start-up makes the game-logic state.
inline constexpr const char* kGameLogicSetName = "runtime_game_logic.prop";

// The global handle, empty until Load and after Release.
Handle<PropertySet>& GetPropsHandle();
// Start-up: the handle names GetOrCreatePropertySet(kGameLogicSetName), whose only parent becomes the set
// the preference "Default Game Logic Properties" names (SetParent).
void Load();
// Shutdown: the handle is emptied (the set stays with the cache).
void Release();
// Removes every parent, then every key, of the game-logic set.
void Clear();
// Nothing when `parent` names the game-logic set or one of its ancestors; nor, with one console error,
// when it inherits from the game-logic set (it could never become its parent). Otherwise Clear, then
// `parent` becomes the only parent when both sets can be had.
void SetParent(const Handle<PropertySet>& parent);
// Points the handle at the agent's property set; null changes nothing. Answers the agent.
Agent* SetAgent(Agent* agent);
// Scripts may name a callback for changes of the state; the engine never calls one.
void SetChangedCallback(const String& name);
// The value of the preference "Default Game Logic Properties", which is created empty in the engine
// preferences when they lack it; empty without preferences.
String GetDefaultParentName();

} // namespace GameLogic
