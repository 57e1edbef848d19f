// The rotation and geometry script functions of the math family: Euler angles of a direction,
// rotations about an axis, a point's distance to a line, a ray against a plane or an agent's selection
// box, and quaternions built, combined, interpolated and read back. Quaternions are tables
// {x, y, z, w} (w the scalar part); one that is not a table is reported and reads as the identity.
#include "foundation/BoundingBox.h"
#include "foundation/Polar.h"
#include "foundation/Quaternion.h"
#include "foundation/ScalarMath.h"
#include "foundation/Vector.h"
#include "scene/nav/Selectable.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

#include <cmath>

namespace {

Quaternion ArgQuaternion(lua_State* L, int index) {
    Quaternion q = Quaternion::Identity;
    if (!ScriptArgToQuaternion(L, index, q))
        q = Quaternion::Identity;
    return q;
}

// The rotation by `angle` radians about the axis as given: a non-unit axis changes the angle once the
// quaternion is normalised (the identity when it is too short to normalise).
Quaternion AboutAxis(const Vector3& axis, float angle) {
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    Quaternion q(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
    return q.Normalize();
}

// (pitch, yaw, 0) in degrees of the direction; pitching up is negative.
int luaMathGetEulars(lua_State* L) {
    Polar polar;
    polar.FromVector3(ScriptArgToVector3OrZero(L, 1).Normalized());
    return ScriptReturnVector3(L, Vector3(polar.mPhi * kRadToDeg, polar.mTheta * kRadToDeg, 0.0f));
}

// (p, a, b): the distance from p to the infinite line through a and b, in extended precision; NaN when
// a equals b.
int luaMathPointLineDistance(lua_State* L) {
    const Vector3 p = ScriptArgToVector3OrZero(L, 1);
    const Vector3 a = ScriptArgToVector3OrZero(L, 2);
    const Vector3 b = ScriptArgToVector3OrZero(L, 3);
    const long double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
    const long double wx = a.x - p.x, wy = a.y - p.y, wz = a.z - p.z;
    const long double cx = ey * wz - ez * wy, cy = ez * wx - ex * wz, cz = ex * wy - ey * wx;
    const long double cross = cx * cx + cy * cy + cz * cz;
    const long double line = ex * ex + ey * ey + ez * ez;
    return ScriptReturnNumber(L, static_cast<float>(std::sqrt(cross / line)));
}

// (v, axis, degrees).
int luaMathRotateAroundAxis(lua_State* L) {
    const Vector3 v = ScriptArgToVector3OrZero(L, 1);
    const Vector3 axis = ScriptArgToVector3OrZero(L, 2);
    const Quaternion q = AboutAxis(axis, ScriptArgToFloat(L, 3) * kDegToRad);
    Vector3 out;
    return ScriptReturnVector3(L, Quaternion::RotateVector(out, v, q));
}

// (origin, direction, plane point, plane normal): where the line through the origin meets the plane,
// also behind the origin; (0, 0, 0) for a direction parallel to the plane.
int luaMathRayPlaneIntersect(lua_State* L) {
    const Vector3 o = ScriptArgToVector3OrZero(L, 1);
    const Vector3 d = ScriptArgToVector3OrZero(L, 2);
    const Vector3 p = ScriptArgToVector3OrZero(L, 3);
    const Vector3 n = ScriptArgToVector3OrZero(L, 4);
    const float den = n.Dot(d);
    if (den == 0.0f)
        return ScriptReturnVector3(L, Vector3());
    const float t = (n.Dot(o) - n.Dot(p)) / den;
    return ScriptReturnVector3(L, o - d * t);
}

int luaMathDoRayAndPlaneIntersect(lua_State* L) {
    const Vector3 d = ScriptArgToVector3OrZero(L, 2);
    const Vector3 n = ScriptArgToVector3OrZero(L, 4);
    return ScriptReturnBool(L, n.Dot(d) != 0.0f);
}

// (origin, direction, agent): the segment origin .. origin + direction against the agent's selection
// box as stored (not moved into the agent's frame): 0 with the origin inside, 1 with only the end
// inside, else the fraction where it enters; nil for a miss or an agent without a selectable.
int luaMathRayAgentIntersect(lua_State* L) {
    const Vector3 o = ScriptArgToVector3OrZero(L, 1);
    const Vector3 d = ScriptArgToVector3OrZero(L, 2);
    const Agent* const agent = ScriptArgToAgent(L, 3);
    const Selectable* const selectable = agent ? Selectable::FindForAgent(*agent) : nullptr;
    float fraction = 0.0f;
    if (!selectable || !selectable->GetBoundingBox().IntersectSegment(o, o + d, fraction))
        return ScriptReturnNil(L);
    return ScriptReturnNumber(L, fraction);
}

// A direction's normalised length must lie this close to 1 for a rotation to be built from it.
constexpr float kUnitLengthTolerance = 0.000001f;

// `Quaternion` (none, direction, axis and radians): with three or more arguments they come back as
// they are. A direction that cannot be normalised gives the identity.
int luaQuaternion(lua_State* L) {
    const int count = lua_gettop(L);
    switch (count) {
    case 0:
        return ScriptReturnQuaternion(L, Quaternion::Identity);
    case 1: {
        const Vector3 d = ScriptArgToVector3OrZero(L, 1).Normalized();
        const float length = std::sqrt(d.Dot(d));
        Quaternion q = Quaternion::Identity;
        if (length >= 1.0f - kUnitLengthTolerance && length <= 1.0f + kUnitLengthTolerance)
            q.SetDirection(d);
        return ScriptReturnQuaternion(L, q);
    }
    case 2:
        return ScriptReturnQuaternion(
            L, AboutAxis(ScriptArgToVector3OrZero(L, 1).Normalized(), ScriptArgToFloat(L, 2)));
    default:
        return count;
    }
}

// q1 q2, not normalised.
int luaQuaternionComposite(lua_State* L) {
    return ScriptReturnQuaternion(L, ArgQuaternion(L, 1) * ArgQuaternion(L, 2));
}

int luaQuaternionSlerp(lua_State* L) {
    Quaternion out;
    return ScriptReturnQuaternion(
        L, Slerp(out, ArgQuaternion(L, 1), ArgQuaternion(L, 2), ScriptArgToFloat(L, 3)));
}

// +z rotated by q.
int luaQuaternionGetForward(lua_State* L) {
    Vector3 out;
    return ScriptReturnVector3(L, Quaternion::RotateVector(out, Vector3::Forward, ArgQuaternion(L, 1)));
}

// In radians.
int luaQuaternionGetEuler(lua_State* L) {
    Vector3 angles;
    ArgQuaternion(L, 1).GetEuler(angles.x, angles.y, angles.z);
    return ScriptReturnVector3(L, angles);
}

} // namespace

CV_SCRIPT_FUNCTION(Math, MathGetEulars, &luaMathGetEulars);
CV_SCRIPT_FUNCTION(Math, MathPointLineDistance, &luaMathPointLineDistance);
CV_SCRIPT_FUNCTION(Math, MathRotateAroundAxis, &luaMathRotateAroundAxis);
CV_SCRIPT_FUNCTION(Math, MathRayPlaneIntersect, &luaMathRayPlaneIntersect);
CV_SCRIPT_FUNCTION(Math, MathDoRayAndPlaneIntersect, &luaMathDoRayAndPlaneIntersect);
CV_SCRIPT_FUNCTION(Math, MathRayAgentIntersect, &luaMathRayAgentIntersect);
CV_SCRIPT_FUNCTION(Math, Quaternion, &luaQuaternion);
CV_SCRIPT_FUNCTION(Math, QuaternionComposite, &luaQuaternionComposite);
CV_SCRIPT_FUNCTION(Math, QuaternionSlerp, &luaQuaternionSlerp);
CV_SCRIPT_FUNCTION(Math, QuaternionGetForward, &luaQuaternionGetForward);
CV_SCRIPT_FUNCTION(Math, QuaternionGetEuler, &luaQuaternionGetEuler);
