// The vector script functions of the math family: building, comparing and combining vectors, rescaling
// and clamping their lengths, and the signed angles between two directions. Vectors are tables
// {x, y, z}; an argument that is not one is reported by the conversion and reads as (0, 0, 0). The
// "InPlace" forms write x, y and z into the table given first, through the script's own assignment.
#include "foundation/Vector.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

#include <cmath>

namespace {

// Squared distances below this make two vectors the same.
constexpr float kCompareTolerance = 1e-8f;
// A squared length below this is too short to divide by.
constexpr float kTooShortToDivide = 1e-20f;

// v rescaled to the length: v (length / |v|), or v length for a vector too short to divide by (a zero
// vector stays zero).
Vector3 ScaleToLength(const Vector3& v, float length) {
    const float s = v.Dot(v);
    return s - kTooShortToDivide >= 0.0f ? v * (length / std::sqrt(s)) : v * length;
}

// Writes x, y and z into the table at index 1, one after the other, with metamethods; a value that
// is not a table raises the script's indexing error. Nothing with a destructor lives here, so the
// error may unwind through it.
int WriteInPlace(lua_State* L, const Vector3& v) {
    lua_pushnumber(L, v.x);
    lua_setfield(L, 1, "x");
    lua_pushnumber(L, v.y);
    lua_setfield(L, 1, "y");
    lua_pushnumber(L, v.z);
    lua_setfield(L, 1, "z");
    lua_settop(L, 0);
    return 0;
}

// `Vector` (none, v, x y, x y z): with four or more arguments they come back as they are.
int luaVector(lua_State* L) {
    const int count = lua_gettop(L);
    switch (count) {
    case 0:
        return ScriptReturnVector3(L, Vector3());
    case 1:
        return ScriptReturnVector3(L, ScriptArgToVector3OrZero(L, 1));
    case 2:
        return ScriptReturnVector3(L, Vector3(ScriptArgToFloat(L, 1), ScriptArgToFloat(L, 2), 0.0f));
    case 3:
        return ScriptReturnVector3(
            L, Vector3(ScriptArgToFloat(L, 1), ScriptArgToFloat(L, 2), ScriptArgToFloat(L, 3)));
    default:
        return count;
    }
}

int luaVectorSet(lua_State* L) {
    return WriteInPlace(L, Vector3(ScriptArgToFloat(L, 2), ScriptArgToFloat(L, 3), ScriptArgToFloat(L, 4)));
}

// Infinite components count as finite: only NaN fails.
int luaVectorIsFinite(lua_State* L) {
    const Vector3 v = ScriptArgToVector3OrZero(L, 1);
    return ScriptReturnBool(L, !(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)));
}

// The functions of two vectors that give a vector, in both forms.
template <Vector3 (*Op)(const Vector3&, const Vector3&)> int luaBinary(lua_State* L) {
    return ScriptReturnVector3(L, Op(ScriptArgToVector3OrZero(L, 1), ScriptArgToVector3OrZero(L, 2)));
}
template <Vector3 (*Op)(const Vector3&, const Vector3&)> int luaBinaryInPlace(lua_State* L) {
    return WriteInPlace(L, Op(ScriptArgToVector3OrZero(L, 1), ScriptArgToVector3OrZero(L, 2)));
}
Vector3 Add(const Vector3& a, const Vector3& b) {
    return a + b;
}
Vector3 Subtract(const Vector3& a, const Vector3& b) {
    return a - b;
}
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return a.Cross(b);
}

int luaVectorDot(lua_State* L) {
    return ScriptReturnNumber(L, ScriptArgToVector3OrZero(L, 1).Dot(ScriptArgToVector3OrZero(L, 2)));
}

int luaVectorLength(lua_State* L) {
    const Vector3 v = ScriptArgToVector3OrZero(L, 1);
    return ScriptReturnNumber(L, std::sqrt(v.Dot(v)));
}

int luaVectorLengthSq(lua_State* L) {
    const Vector3 v = ScriptArgToVector3OrZero(L, 1);
    return ScriptReturnNumber(L, v.Dot(v));
}

int luaVectorDistance(lua_State* L) {
    const Vector3 d = ScriptArgToVector3OrZero(L, 1) - ScriptArgToVector3OrZero(L, 2);
    return ScriptReturnNumber(L, std::sqrt(d.Dot(d)));
}

int luaVectorDistanceSq(lua_State* L) {
    const Vector3 d = ScriptArgToVector3OrZero(L, 1) - ScriptArgToVector3OrZero(L, 2);
    return ScriptReturnNumber(L, d.Dot(d));
}

int luaVectorCompare(lua_State* L) {
    const Vector3 d = ScriptArgToVector3OrZero(L, 1) - ScriptArgToVector3OrZero(L, 2);
    return ScriptReturnBool(L, d.Dot(d) < kCompareTolerance);
}

int luaVectorScale(lua_State* L) {
    return ScriptReturnVector3(L, ScriptArgToVector3OrZero(L, 1) * ScriptArgToFloat(L, 2));
}
int luaVectorScaleInPlace(lua_State* L) {
    return WriteInPlace(L, ScriptArgToVector3OrZero(L, 1) * ScriptArgToFloat(L, 2));
}

int luaVectorNegate(lua_State* L) {
    return ScriptReturnVector3(L, ScriptArgToVector3OrZero(L, 1) * -1.0f);
}
int luaVectorNegateInPlace(lua_State* L) {
    return WriteInPlace(L, ScriptArgToVector3OrZero(L, 1) * -1.0f);
}

// The length is read only when a second argument is given; 1 otherwise.
int luaVectorNormalize(lua_State* L) {
    const float length = lua_gettop(L) > 1 ? ScriptArgToFloat(L, 2) : 1.0f;
    return ScriptReturnVector3(L, ScaleToLength(ScriptArgToVector3OrZero(L, 1), length));
}
int luaVectorNormalizeInPlace(lua_State* L) {
    return WriteInPlace(L, ScaleToLength(ScriptArgToVector3OrZero(L, 1), 1.0f));
}

int luaVectorSetLength(lua_State* L) {
    return ScriptReturnVector3(L, ScaleToLength(ScriptArgToVector3OrZero(L, 1), ScriptArgToFloat(L, 2)));
}
int luaVectorSetLengthInPlace(lua_State* L) {
    return WriteInPlace(L, ScaleToLength(ScriptArgToVector3OrZero(L, 1), ScriptArgToFloat(L, 2)));
}

// (v, maximum [, minimum]): the minimum is read only with exactly three arguments. The minimum wins
// over the maximum; a NaN length leaves v as it is.
Vector3 Clamp(lua_State* L) {
    const Vector3 v = ScriptArgToVector3OrZero(L, 1);
    const float maximum = ScriptArgToFloat(L, 2);
    const float minimum = lua_gettop(L) == 3 ? ScriptArgToFloat(L, 3) : 0.0f;
    const float length = std::sqrt(v.Dot(v));
    if (minimum > length)
        return ScaleToLength(v, minimum);
    if (length > maximum)
        return ScaleToLength(v, maximum);
    return v;
}
int luaVectorClamp(lua_State* L) {
    return ScriptReturnVector3(L, Clamp(L));
}
int luaVectorClampInPlace(lua_State* L) {
    return WriteInPlace(L, Clamp(L));
}

// ((v . u) / (u . u)) u: a zero u gives NaN components.
int luaVectorProject(lua_State* L) {
    const Vector3 v = ScriptArgToVector3OrZero(L, 1);
    const Vector3 u = ScriptArgToVector3OrZero(L, 2);
    return ScriptReturnVector3(L, u * (v.Dot(u) / u.Dot(u)));
}

// The signed angle from a to b about an axis; the vectors are not projected onto its plane.
template <const Vector3* Axis> int luaAngleDelta(lua_State* L) {
    const Vector3 a = ScriptArgToVector3OrZero(L, 1).Normalized();
    const Vector3 b = ScriptArgToVector3OrZero(L, 2).Normalized();
    return ScriptReturnNumber(L, std::atan2(Axis->Dot(a.Cross(b)), a.Dot(b)));
}
constexpr Vector3 kAxisX(1.0f, 0.0f, 0.0f);
constexpr Vector3 kAxisY(0.0f, 1.0f, 0.0f);
constexpr Vector3 kAxisZ(0.0f, 0.0f, 1.0f);

} // namespace

CV_SCRIPT_FUNCTION(Math, Vector, &luaVector);
CV_SCRIPT_FUNCTION(Math, VectorSet, &luaVectorSet);
CV_SCRIPT_FUNCTION(Math, VectorIsFinite, &luaVectorIsFinite);
CV_SCRIPT_FUNCTION(Math, VectorAdd, &luaBinary<&Add>);
CV_SCRIPT_FUNCTION(Math, VectorAddInPlace, &luaBinaryInPlace<&Add>);
CV_SCRIPT_FUNCTION(Math, VectorSubtract, &luaBinary<&Subtract>);
CV_SCRIPT_FUNCTION(Math, VectorSubtractInPlace, &luaBinaryInPlace<&Subtract>);
CV_SCRIPT_FUNCTION(Math, VectorCross, &luaBinary<&Cross>);
CV_SCRIPT_FUNCTION(Math, VectorCrossInPlace, &luaBinaryInPlace<&Cross>);
CV_SCRIPT_FUNCTION(Math, VectorDot, &luaVectorDot);
CV_SCRIPT_FUNCTION(Math, VectorLength, &luaVectorLength);
CV_SCRIPT_FUNCTION(Math, VectorLengthSq, &luaVectorLengthSq);
CV_SCRIPT_FUNCTION(Math, VectorDistance, &luaVectorDistance);
CV_SCRIPT_FUNCTION(Math, VectorDistanceSq, &luaVectorDistanceSq);
CV_SCRIPT_FUNCTION(Math, VectorCompare, &luaVectorCompare);
CV_SCRIPT_FUNCTION(Math, VectorScale, &luaVectorScale);
CV_SCRIPT_FUNCTION(Math, VectorScaleInPlace, &luaVectorScaleInPlace);
CV_SCRIPT_FUNCTION(Math, VectorNegate, &luaVectorNegate);
CV_SCRIPT_FUNCTION(Math, VectorNegateInPlace, &luaVectorNegateInPlace);
CV_SCRIPT_FUNCTION(Math, VectorNormalize, &luaVectorNormalize);
CV_SCRIPT_FUNCTION(Math, VectorNormalizeInPlace, &luaVectorNormalizeInPlace);
CV_SCRIPT_FUNCTION(Math, VectorSetLength, &luaVectorSetLength);
CV_SCRIPT_FUNCTION(Math, VectorSetLengthInPlace, &luaVectorSetLengthInPlace);
CV_SCRIPT_FUNCTION(Math, VectorClamp, &luaVectorClamp);
CV_SCRIPT_FUNCTION(Math, VectorClampInPlace, &luaVectorClampInPlace);
CV_SCRIPT_FUNCTION(Math, VectorProject, &luaVectorProject);
CV_SCRIPT_FUNCTION(Math, VectorGetPitchDelta, &luaAngleDelta<&kAxisX>);
CV_SCRIPT_FUNCTION(Math, VectorGetYawDelta, &luaAngleDelta<&kAxisY>);
CV_SCRIPT_FUNCTION(Math, VectorGetRollDelta, &luaAngleDelta<&kAxisZ>);
