// The IK bone hierarchy: joint parameters to and from rotations, forward kinematics, and the projected
// steepest-descent fit of the chains' end bones to their goals.
#include "anim/ik/IKKinematics.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this polar angle a ball joint's two turns about z are one: all of it goes to phi.
constexpr float kBallPoleAngle = 0.0001f;

const Vector3 kXAxis(1.0f, 0.0f, 0.0f);
const Vector3 kYAxis(0.0f, 1.0f, 0.0f);
const Vector3 kZAxis(0.0f, 0.0f, 1.0f);

// A quaternion holds half the angle: a quarter turn gives z = w = 0.7071.
Quaternion AboutZ(float angle) {
    return Quaternion(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
}
Quaternion AboutY(float angle) {
    return Quaternion(0.0f, std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle));
}

// Maps the flat parameter vectors of the descent to the bones' angles and back. It keeps
// references, so the bones, chains and workspace must outlive it, and the bone count and joint
// types must not change after construction, since the offsets are laid out once.
class ChainFit {
public:
    ChainFit(IKBoneSet& bones, const std::vector<IKKitChain>& chains, IKFitWorkspace& work)
        : mBones(bones), mChains(chains), mWork(work) {
        // The parameters' places: bones in creation order, each with its parameter count. The workspace
        // keeps its storage from fit to fit.
        work.mOffsets.clear();
        // A hinge, a ball joint and a hinge get the offsets 0, 1 and 4, with 5 parameters in all.
        int32_t count = 0;
        for (int32_t b = 0; b < bones.GetCount(); ++b) {
            work.mOffsets.push_back(count);
            count += bones.GetBone(b).GetParameterCount();
        }
        // This zeroes mX too, so ReadParameters has to come after construction.
        for (std::vector<float>* v : {&work.mX, &work.mTrial})
            v->assign(size_t(count), 0.0f);
        for (std::vector<double>* v : {&work.mGradient, &work.mDirection})
            v->assign(size_t(count), 0.0);
    }

    void ReadParameters(std::vector<float>& x) const {
        for (int32_t b = 0; b < mBones.GetCount(); ++b)
            for (int32_t k = 0; k < mBones.GetBone(b).GetParameterCount(); ++k)
                x[size_t(Offset(b) + k)] = mBones.GetBone(b).mParams[k];
    }
    // out = x + tau·d with every parameter clamped into its limits.
    void StepProjected(const std::vector<float>& x, const std::vector<double>& d, double tau,
                       std::vector<float>& out) const {
        for (int32_t b = 0; b < mBones.GetCount(); ++b) {
            const IKBone& bone = mBones.GetBone(b);
            for (int32_t k = 0; k < bone.GetParameterCount(); ++k) {
                const size_t i = size_t(Offset(b) + k);
                // The sum is taken in double and rounded to float once. A parameter at 3.0 with a
                // step of 1.0 and the default limit ends at 3.1415927.
                out[i] = std::min(std::max(float(double(x[i]) + tau * d[i]), bone.mLower[k]), bone.mUpper[k]);
            }
        }
    }
    // Poses the bones at x; answers the objective there.
    double Evaluate(const std::vector<float>& x) {
        for (int32_t b = 0; b < mBones.GetCount(); ++b) {
            IKBone& bone = mBones.GetBone(b);
            for (int32_t k = 0; k < bone.GetParameterCount(); ++k)
                bone.mParams[k] = x[size_t(Offset(b) + k)];
            ApplyJointParameters(bone);
        }
        // Only after all locals are set: the objective reads global translations, which depend on
        // every bone above the end.
        mBones.UpdateGlobals();
        return ChainsObjective(mBones, mChains);
    }
    // The gradient -2·Jᵀ·r at the pose the last Evaluate left: only the bones of a chain move its end.
    void Gradient(std::vector<double>& g) const {
        // Cleared once, then summed over the chains, so a bone shared by several chains gets the
        // pull of each.
        std::fill(g.begin(), g.end(), 0.0);
        for (const IKKitChain& chain : mChains) {
            if (chain.mBones.empty())
                continue;
            const Vector3 end = mBones.GetBone(chain.mBones.back()).mGlobal.mTrans;
            // The weight enters here and again in the column, which gives the squared weight that
            // the objective's derivative has.
            const Vector3 r = (chain.mGoal - end) * chain.mPointWeight;
            for (const int32_t b : chain.mBones) {
                const IKBone& bone = mBones.GetBone(b);
                // A joint turns within its parent's frame, so its axes are brought into the world
                // by the parent's rotation; a root has none.
                const Quaternion parent =
                    bone.mParent >= 0 ? mBones.GetBone(bone.mParent).mGlobal.mRot : Quaternion();
                // For the end bone itself the arm is zero: turning it does not move its own
                // origin, so this chain adds nothing to its gradient.
                const Vector3 arm = end - bone.mGlobal.mTrans;
                Vector3 axes[kIKMaxJointParameters];
                if (bone.mJointType == eIKJoint_Hinge) {
                    axes[0] = parent.Rotate(bone.mAxis);
                } else {
                    // Each axis is carried along by the angles before it: phi turns about the
                    // parent's z, theta about y after phi, psi about z after both.
                    const Quaternion phi = AboutZ(bone.mParams[0]);
                    axes[0] = parent.Rotate(kZAxis);
                    axes[1] = (parent * phi).Rotate(kYAxis);
                    axes[2] = (parent * phi * AboutY(bone.mParams[1])).Rotate(kZAxis);
                }
                for (int32_t k = 0; k < bone.GetParameterCount(); ++k) {
                    // A turn about an axis moves the end by axis × arm. With axis z, arm (1, 0,
                    // 0), r = (0, 0.5, 0) and weight 1 the column is (0, 1, 0) and the entry drops
                    // by 1, so a step against the gradient raises the angle toward the goal.
                    const Vector3 column = axes[k].Cross(arm) * chain.mPointWeight;
                    g[size_t(Offset(b) + k)] -= 2.0 * double(column.Dot(r));
                }
            }
        }
    }

private:
    int32_t Offset(int32_t bone) const { return mWork.mOffsets[size_t(bone)]; }

    IKBoneSet& mBones;
    const std::vector<IKKitChain>& mChains;
    IKFitWorkspace& mWork;
};

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += a[i] * b[i];
    return sum;
}
// g · (to - from).
double DotStep(const std::vector<double>& g, const std::vector<float>& to, const std::vector<float>& from) {
    double sum = 0.0;
    for (size_t i = 0; i < g.size(); ++i)
        sum += g[i] * double(to[i] - from[i]);
    return sum;
}
// Zero for empty vectors and for equal ones, which Descend uses to see that a step went nowhere.
float LargestChange(const std::vector<float>& a, const std::vector<float>& b) {
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}

// Starts from work.mX and leaves the last accepted parameters there. Each round tries a full step
// against the gradient, shortens it until the objective falls enough, accepts it and then tests
// for an end.
IKFitResult Descend(ChainFit& fit, IKFitWorkspace& work, const IKFitSettings& settings) {
    std::vector<float>& x = work.mX;
    std::vector<float>& trial = work.mTrial;
    std::vector<double>& g = work.mGradient;
    std::vector<double>& d = work.mDirection;
    double f = fit.Evaluate(x);
    fit.Gradient(g);
    for (int32_t iteration = 0;;) {
        if (std::sqrt(Dot(g, g)) <= settings.mAbsoluteTolerance)
            return eIKFit_AbsoluteConvergence;
        for (size_t i = 0; i < g.size(); ++i)
            d[i] = -g[i];
        // The product g · d is -|g|², so with a nonzero gradient this stops a fit whose
        // mSufficientDecrease is zero or negative.
        if (settings.mSufficientDecrease * Dot(g, d) >= 0.0)
            return eIKFit_NonDescentDirection;
        double tau = 1.0;
        fit.StepProjected(x, d, tau, trial);
        // Nothing moves when each parameter the step would change already sits at the limit it is
        // pushed against, or when the step is lost in float rounding.
        if (LargestChange(trial, x) <= 0.0f)
            return eIKFit_NormalCone;
        double trialF = fit.Evaluate(trial);
        // The decrease asked for is measured along the clamped move, not along d. With f = 1, tau
        // = 1, g · (trial - x) = -0.5 and the default factor 0.0001, the trial must reach 0.99995
        // or less. mStepReduction must lie between 0 and 1 for the loop to end; the defaults allow
        // 17 halvings.
        while (trialF > f + tau * settings.mSufficientDecrease * DotStep(g, trial, x) &&
               tau > settings.mSmallestStep) {
            tau *= settings.mStepReduction;
            // Projected from x anew, so a parameter clamped at the longer step can come off its
            // limit at a shorter one.
            fit.StepProjected(x, d, tau, trial);
            trialF = fit.Evaluate(trial);
        }
        // The last trial is taken whatever the line search ended with.
        const bool failed = !(tau > settings.mSmallestStep) && trialF > f;
        const float change = LargestChange(trial, x);
        // An objective of exactly 0 cannot be divided by, so then only another 0 counts as
        // converged.
        const bool relative =
            f == 0.0 ? trialF == 0.0 : std::fabs(trialF - f) / std::fabs(f) <= settings.mRelativeTolerance;
        // Swaps storage instead of copying; trial now holds the old point and is overwritten in
        // the next round.
        x.swap(trial);
        if (failed)
            return eIKFit_BacktrackingFailure;
        if (change <= settings.mStagnationTolerance)
            return eIKFit_Stagnation;
        if (relative)
            return eIKFit_RelativeConvergence;
        f = trialF;
        // Needs the bones posed at x, which the last Evaluate of the line search has done.
        fit.Gradient(g);
        if (++iteration >= settings.mMaxIterations)
            return eIKFit_MaxIterations;
    }
}

} // namespace

// With a parent at (1, 0, 0) turned a quarter turn about z, a local translation of (1, 0, 0) lands
// at (1, 1, 0).
Transform ComposeIKTransforms(const Transform& parent, const Transform& local) {
    return Transform(parent.mRot * local.mRot, parent.mTrans + parent.mRot.Rotate(local.mTrans));
}

void DeriveJointParameters(IKBone& bone, const Transform& from) {
    const Quaternion& q = from.mRot;
    if (bone.mJointType == eIKJoint_Hinge) {
        const Vector3 v(q.x, q.y, q.z);
        const float length = v.Length();
        // The axis is taken anew from the rotation on each call, so one set beforehand does not
        // last through a fit.
        bone.mAxis = length > 0.0f ? v * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
        bone.mParams[0] = 2.0f * std::atan2(length, q.w);
        return;
    }
    // Psi leaves the z axis alone, so its image (sin theta cos phi, sin theta sin phi, cos theta)
    // gives the other two angles by themselves.
    const Vector3 z = q.Rotate(kZAxis);
    // Rounding can push the component just past 1, where acos has no value.
    const float theta = std::acos(std::clamp(z.z, -1.0f, 1.0f));
    if (theta < kBallPoleAngle) {
        // Here the z axis has almost no x and y part to read phi from, so the x axis shows the
        // combined turn.
        const Vector3 x = q.Rotate(kXAxis);
        bone.mParams[0] = std::atan2(x.y, x.x);
        bone.mParams[1] = theta;
        bone.mParams[2] = 0.0f;
        return;
    }
    const float phi = std::atan2(z.y, z.x);
    // With phi and theta undone only the turn about z is left, and the x axis shows its angle.
    const Quaternion remainder = (AboutZ(phi) * AboutY(theta)).Conjugate() * q;
    const Vector3 x = remainder.Rotate(kXAxis);
    bone.mParams[0] = phi;
    bone.mParams[1] = theta;
    bone.mParams[2] = std::atan2(x.y, x.x);
}

void ApplyJointParameters(IKBone& bone) {
    if (bone.mJointType == eIKJoint_Hinge) {
        const float half = 0.5f * bone.mParams[0];
        const Vector3 v = bone.mAxis * std::sin(half);
        // A zero axis turns nothing, whatever the angle.
        bone.mLocal.mRot =
            bone.mAxis.LengthSquared() > 0.0f ? Quaternion(v.x, v.y, v.z, std::cos(half)) : Quaternion();
        return;
    }
    // Only the rotation is written; the local translation stays, so a fit keeps the bone lengths.
    bone.mLocal.mRot = AboutZ(bone.mParams[0]) * AboutY(bone.mParams[1]) * AboutZ(bone.mParams[2]);
}

void IKBoneSet::Clear() {
    mBones.clear();
}

// The parent must already be in the set, as UpdateGlobals relies on that order. Adding may move
// the storage, so references from GetBone do not outlast this call.
int32_t IKBoneSet::AddBone(const Symbol& name, int32_t parent) {
    IKBone bone;
    bone.mName = name;
    bone.mIndex = GetCount();
    bone.mParent = parent;
    mBones.push_back(bone);
    return bone.mIndex;
}

int32_t IKBoneSet::Find(const Symbol& name) const {
    // Searched from the back so that the latest of several equal names wins.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (mBones[size_t(i)].mName == name)
            return i;
    return -1;
}

void IKBoneSet::UpdateGlobals() {
    // One forward pass is enough: a parent's global is already new when its children use it.
    for (IKBone& bone : mBones)
        bone.mGlobal = bone.mParent >= 0
                           ? ComposeIKTransforms(mBones[size_t(bone.mParent)].mGlobal, bone.mLocal)
                           : bone.mLocal;
}

double ChainsObjective(const IKBoneSet& bones, const std::vector<IKKitChain>& chains) {
    double f = 0.0;
    for (const IKKitChain& chain : chains) {
        if (chain.mBones.empty())
            continue;
        // An end bone 2 units from its goal with weight 0.5 adds 1.
        const Vector3 r =
            (chain.mGoal - bones.GetBone(chain.mBones.back()).mGlobal.mTrans) * chain.mPointWeight;
        f += double(r.LengthSquared());
    }
    return f;
}

IKFitResult FitChains(IKBoneSet& bones, const std::vector<IKKitChain>& chains, const IKFitSettings& settings,
                      IKFitWorkspace& work) {
    // Must come before ReadParameters, which copies the angles set here; mRest plays no part.
    for (int32_t b = 0; b < bones.GetCount(); ++b)
        DeriveJointParameters(bones.GetBone(b), bones.GetBone(b).mLocal);
    ChainFit fit(bones, chains, work);
    fit.ReadParameters(work.mX);
    const IKFitResult result = Descend(fit, work, settings);
    fit.Evaluate(work.mX);
    return result;
}

IKFitResult FitChains(IKBoneSet& bones, const std::vector<IKKitChain>& chains,
                      const IKFitSettings& settings) {
    // Lives for this call only, so its vectors are allocated anew each time.
    IKFitWorkspace work;
    return FitChains(bones, chains, settings, work);
}
