// The bone hierarchy and the bounded least-squares fit behind the IK skeleton: bones whose local rotation
// is a hinge angle or three ball-joint angles, chains whose end bones reach for goal points, and the
// projected steepest descent with back-tracking that fits every bone's angles within its limits.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "foundation/Vector.h"

// A hinge turns about its axis by one angle; a ball joint by Rz(phi) * Ry(theta) * Rz(psi).
enum IKJointType : int32_t {
    eIKJoint_Hinge = 0,
    eIKJoint_Ball = 2,
};

inline constexpr int kIKMaxJointParameters = 3;
// Every limit starts at half a turn either way.
inline constexpr float kIKFullLimit = 3.1415927f;

struct IKBone {
    Symbol mName{"bone"};
    int32_t mIndex = 0;
    int32_t mParent = -1; // -1 for the root
    int32_t mJointType = eIKJoint_Ball;
    float mParams[kIKMaxJointParameters] = {};
    Vector3 mAxis{0.0f, 0.0f, 1.0f};
    float mLower[kIKMaxJointParameters] = {-kIKFullLimit, -kIKFullLimit, -kIKFullLimit};
    float mUpper[kIKMaxJointParameters] = {kIKFullLimit, kIKFullLimit, kIKFullLimit};
    Transform mRest;
    Transform mLocal;  // relative to the parent: input and output of a fit
    Transform mGlobal; // the parent's global composed with the local (the root's is its local)

    int32_t GetParameterCount() const { return mJointType == eIKJoint_Hinge ? 1 : 3; }
};

// `local` below `parent`: the rotation parent · local, the translation parent's translation plus the
// parent's rotation applied to the local one.
Transform ComposeIKTransforms(const Transform& parent, const Transform& local);

// The joint's parameters from a transform: a hinge takes the rotation's own axis (a zero vector part gives
// a zero axis, which never turns) and the angle 2·atan2(|v|, w); a ball joint its three angles.
void DeriveJointParameters(IKBone& bone, const Transform& from);
// The local rotation the parameters give.
void ApplyJointParameters(IKBone& bone);

// Bones in creation order: a parent always comes before its children.
class IKBoneSet {
public:
    void Clear();
    // A new bone under `parent` (-1: none) named `name`; the name then finds this bone. Returns its index.
    int32_t AddBone(const Symbol& name, int32_t parent);
    // The bone of that name (the latest, as a name map keeps it), or -1. A skeleton's few bones are
    // searched in a line.
    int32_t Find(const Symbol& name) const;
    int32_t GetCount() const { return int32_t(mBones.size()); }
    IKBone& GetBone(int32_t index) { return mBones[size_t(index)]; }
    const IKBone& GetBone(int32_t index) const { return mBones[size_t(index)]; }
    // Every global transform from the locals.
    void UpdateGlobals();

private:
    std::vector<IKBone> mBones;
};

// The bones from a chain's first bone down to its end bone and the point the end bone reaches for.
struct IKKitChain {
    std::vector<int32_t> mBones;
    Vector3 mGoal{0.0f, 0.0f, 0.0f};
    float mPointWeight = 1.0f;
};

struct IKFitSettings {
    int32_t mMaxIterations = 10;
    float mAbsoluteTolerance = 0.001f;     // of the gradient's length
    float mRelativeTolerance = 0.00001f;   // of the objective's change
    float mStagnationTolerance = 0.00001f; // of the largest parameter change
    float mSufficientDecrease = 0.0001f;
    float mStepReduction = 0.5f;
    float mSmallestStep = 0.00001f;
};

// Why a fit stopped.
enum IKFitResult : int32_t {
    eIKFit_NoError = 0,
    eIKFit_NonDescentDirection = 1,
    eIKFit_BacktrackingFailure = 2,
    eIKFit_Stagnation = 3,
    eIKFit_RelativeConvergence = 4,
    eIKFit_AbsoluteConvergence = 5,
    eIKFit_MaxIterations = 6,
    eIKFit_NormalCone = 7,
};

// The fit's vectors, kept by their owner from fit to fit: once sized, a fit asks the heap for nothing.
struct IKFitWorkspace {
    std::vector<int32_t> mOffsets; // each bone's first parameter
    std::vector<float> mX;
    std::vector<float> mTrial;
    std::vector<double> mGradient;
    std::vector<double> mDirection;
};

// Fits every bone's parameters (derived from its local transform first) so that the chains' end bones
// reach their goals; each parameter stays within its limits. Afterwards the locals follow from the final
// parameters and the globals are current.
IKFitResult FitChains(IKBoneSet& bones, const std::vector<IKKitChain>& chains, const IKFitSettings& settings,
                      IKFitWorkspace& work);
// The same with a workspace of its own.
IKFitResult FitChains(IKBoneSet& bones, const std::vector<IKKitChain>& chains, const IKFitSettings& settings);
// The objective of the fit: the sum over the chains of the squared weighted distance of the end bone's
// global translation to the goal, with the globals as they are.
double ChainsObjective(const IKBoneSet& bones, const std::vector<IKKitChain>& chains);
