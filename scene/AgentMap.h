// AgentMap: the ".amap" resource that records, for every agent of a game, the actor who plays it and the
// models it uses; the lookups over it, and its authoring text form "agentmap.txt".
#pragma once
#include <cstdint>
#include <string_view>

#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

// Main thread only. Keys and model names are ordered byte-wise and case-sensitively ("B" < "a" < "ab").
class AgentMap {
public:
    static constexpr const char* kExtension = "amap";
    // The preference that names the game's map.
    static constexpr const char* kPrefsKey = "Agent Map";
    // The text form's file: read by its bare name through the mounted folders, written into this folder
    // of the pack location.
    static constexpr const char* kTextFileName = "agentmap.txt";
    static constexpr const char* kTextFolder = "ActorMaps";

    // One agent. Copies are deep; two entries are equal when their names, actors and models are.
    struct AgentMapEntry {
        String mzName;  // the agent's name; maps built by the engine hold the key here as well
        String mzActor; // empty when no actor is assigned
        Set<String> mazModels;

        bool operator==(const AgentMapEntry& other) const;
    };
    using EntryMap = Map<String, AgentMapEntry>;

    // The game's map: the resource the preference "Agent Map" names (parents of the preference set
    // searched); an empty handle without an engine preference set or without that String key. The first
    // call of the process that names a map also loads it at once; later calls leave the load to the
    // handle's first use.
    static Handle<AgentMap> GetGameAgentMap();

    bool HasEntries() const { return !maAgents.empty(); }
    // The actor of the agent (its exact name); empty when the map holds no such agent.
    String AgentToActor(const String& agent) const;
    // The name of the first agent, in key order, whose actor is this one ignoring case; empty for none.
    String ActorToAgent(const String& actor) const;
    // The first agent, in key order, that uses the model (ignoring case); with a previous agent, the
    // first such agent after the first one named like it (ignoring case). Passing each answer back as
    // the previous agent walks every agent of a model, then answers empty.
    String ModelToAgents(const String& model, const String* previousAgent = nullptr) const;
    // The agent's (exact name) first model; with a previous model, the model after the first one equal
    // to it ignoring case. Empty for no such agent, no models, a previous model it lacks or its last.
    String AgentToModels(const String& agent, const String* previousModel = nullptr) const;
    // Inserts every agent name of the map.
    void CollectAgentNames(Set<String>& names) const;
    // The agent's entry (exact name) gets the actor; a missing agent is added with no models.
    void SetActor(const String& actor, const String& agent);
    // The model joins the agent's models; a missing agent is added with an empty actor.
    void AddModel(const String& model, const String& agent);
    // CRC-32 over, for each entry in key order, the bytes of its name, its actor and each model, with no
    // separators: 0 for an empty map.
    uint32_t ComputeCrc() const;

    // Authoring operations over the text form. WriteText writes "agentmap.txt" into the folder
    // "ActorMaps" of the pack location (made when missing); nothing happens when it cannot be opened.
    // ReadText takes "agentmap.txt" by its bare name from the first mounted folder that holds it, so
    // the file read need not be the one written. When it opens, the map is emptied and refilled from
    // it, and when the content's checksum changed the game's map resource is saved.
    void WriteText() const;
    void ReadText();

    // The text form: a comment header, then one line per entry in key order, "name actor model..."
    // apart by single spaces (an empty actor leaves two spaces in a row, so reading such a line back
    // takes its first model for the actor).
    String FormatText() const;
    // Adds the entries of a text form. Blanks are spaces and tabs; a line ends at a newline or a
    // carriage return; a '#' as a line's first non-blank character makes it a comment. Per line: the agent,
    // then the actor (SetActor when not empty), then each model (AddModel); a line with the agent alone adds
    // nothing.
    void ParseText(std::string_view text);

    EntryMap maAgents;
};

template <> MetaClassDescription* GetMetaClassDescription<AgentMap>();
template <> MetaClassDescription* GetMetaClassDescription<AgentMap::AgentMapEntry>();
template <> MetaClassDescription* GetMetaClassDescription<AgentMap::EntryMap>();
