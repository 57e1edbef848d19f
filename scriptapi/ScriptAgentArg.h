// The agent argument of script functions: an agent's name (any letter case) or its script table.
#pragma once

struct lua_State;
class Agent;

// The agent the argument at `index` names. A string or number is an agent name: the oldest agent of that
// name, null (not reported) when none has it. Otherwise a script object: an agent's gives the agent; a
// resource object of an agent entry gives its agent, loaded on demand; a resource object of any other
// type is reported on "ScriptError"; nil and other objects give null quietly, a value that carries no
// script object is reported. Agents are not counted: the pointer is good for the call.
Agent* ScriptArgToAgent(lua_State* L, int index);

// Pushes the agent's script table, nil for null; answers the index pushed.
int ScriptPushAgent(lua_State* L, Agent* agent);
