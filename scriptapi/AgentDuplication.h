// Copies of agents made by scripts: one agent alone, or an agent with the agents attached below it.
#pragma once

class Agent;
class String;

// A copy of the agent in its scene, transient, at the source's present world position and rotation,
// with the first parent of the source's scene property set as its class set; null on failure.
// A name that an agent already has fails (in both functions).
Agent* AgentDuplicateAlone(Agent& source, const String& name);
// A lasting copy of the agent (its scene keys and its other base sets too), hanging from the node the
// source hangs from; with children, the agents attached to the source are copied as well, each hanging
// from the copy. Without a name, the copy takes AgentMakeUniqueName's. Answers the copy's name, empty on
// failure (copies made so far stay).
String AgentDuplicateTree(Agent& source, const String* name, bool withChildren);
// The first of "<name>1", "<name>2", ... that no agent has.
String AgentMakeUniqueName(const String& name);
