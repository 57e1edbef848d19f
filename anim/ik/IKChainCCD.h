// Cyclic coordinate descent of one chain of links toward a target point, beside the IK skeleton's fit,
// and the shortest rotation from one direction to another.
#pragma once
#include <cstdint>

#include "foundation/Quaternion.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"

// One link of a chain: its transform relative to its parent and its world transform.
struct IKChainLink {
    Transform mLocal;
    Transform mGlobal;
};

// The smallest turn from unit direction a onto unit direction b: the identity when they agree, a half
// turn when they are opposite (about a × (1, 0, 0), or about (0, 1, 0) when a lies along x).
Quaternion RotationArc(const Vector3& a, const Vector3& b);

// `links` holds count + 1 records: link 0 is the end effector, link k + 1 the parent of link k, and the
// last record the fixed frame above the root link count - 1. Each sweep turns links 1 to count - 1 in turn
// so that the end effector points at the target from that link; the caller's array takes the best sweep
// found. It ends once the end effector is within reach tolerance (0.01 beyond what the chain can reach),
// after more than 1000 sweeps in a row without improvement, or after kMaxCCDSweeps sweeps. Nothing changes
// with fewer than two links or without frame scratch memory for the working copy.
void SolveChainCCD(IKChainLink* links, int32_t count, const Vector3& target);
// However slowly a chain still improves, the solve ends after this many sweeps.
inline constexpr int32_t kMaxCCDSweeps = 100000;
