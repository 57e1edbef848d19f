// What chore playback asks of libraries above it (the navigation camera, the walk animator): hooks they
// fill at start-up. An unset hook does nothing.
#pragma once

class Agent;

struct ChorePlaybackHooks {
    // A chore flagged to reset the navigation cameras starts playing.
    void (*ResetNavCameras)() = nullptr;
    // A chore that drives an agent's own node ("absoluteNode") plays on an active controller: the agent's
    // walk animator leaves the node alone this frame.
    void (*SuppressWalkThisFrame)(Agent& agent) = nullptr;
};
extern ChorePlaybackHooks gChorePlaybackHooks;
