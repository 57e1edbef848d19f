// The segment types of the integer, colour, polar and flag keys.
#include "anim/values/KeyInterpolation.h"

// Builds and evaluates cubic segments for integer, colour, polar and flag keys. Each constructor
// turns four control values into Catmull-Rom coefficients, and Evaluate clamps the parameter
// before running the cubic over them. Colour and polar values use one independent float cubic per
// component, while integers and flags store reduced coefficients and convert them back to float
// for each evaluation.
IntSpline::IntSpline(int32_t p0, int32_t p1, int32_t p2, int32_t p3) {
    CatmullRomCubic cubic;
    cubic.Set(float(p0), float(p1), float(p2), float(p3));
    mA = TruncateToInt32(cubic.a);
    mB = TruncateToInt32(cubic.b);
    mC = TruncateToInt32(cubic.c);
    mD = TruncateToInt32(cubic.d);
}

int32_t IntSpline::Evaluate(float t) const {
    // The fraction is dropped a second time on the result, toward zero: 2.9 gives 2 and -2.9 gives
    // -2.
    const CatmullRomCubic cubic{float(mA), float(mB), float(mC), float(mD)};
    return TruncateToInt32(cubic.At(ClampSegmentParameter(t)));
}

ColorSpline::ColorSpline(const Color& p0, const Color& p1, const Color& p2, const Color& p3) {
    mR.Set(p0.r, p1.r, p2.r, p3.r);
    mG.Set(p0.g, p1.g, p2.g, p3.g);
    mB.Set(p0.b, p1.b, p2.b, p3.b);
    mA.Set(p0.a, p1.a, p2.a, p3.a);
}

Color ColorSpline::Evaluate(float t) const {
    t = ClampSegmentParameter(t);
    return {mR.At(t), mG.At(t), mB.At(t), mA.At(t)};
}

PolarSpline::PolarSpline(const Polar& p0, const Polar& p1, const Polar& p2, const Polar& p3) {
    mR.Set(p0.mR, p1.mR, p2.mR, p3.mR);
    mTheta.Set(p0.mTheta, p1.mTheta, p2.mTheta, p3.mTheta);
    mPhi.Set(p0.mPhi, p1.mPhi, p2.mPhi, p3.mPhi);
}

Polar PolarSpline::Evaluate(float t) const {
    t = ClampSegmentParameter(t);
    return {mR.At(t), mTheta.At(t), mPhi.At(t)};
}

BoolSpline::BoolSpline(bool p0, bool p1, bool p2, bool p3) {
    CatmullRomCubic cubic;
    cubic.Set(p0 ? 1.0f : 0.0f, p1 ? 1.0f : 0.0f, p2 ? 1.0f : 0.0f, p3 ? 1.0f : 0.0f);
    // Only zero or nonzero is kept, so a coefficient of -1 counts as 1. With no negative
    // coefficients left, the terms cannot cancel each other in Evaluate.
    mC3 = cubic.a != 0.0f;
    mC2 = cubic.b != 0.0f;
    mC1 = cubic.c != 0.0f;
    mC0 = cubic.d != 0.0f;
}

// With 0/1 coefficients: true when P1 is, or when t > 0 and one of c1, c2, c3 is set.
bool BoolSpline::Evaluate(float t) const {
    const CatmullRomCubic cubic{mC3 ? 1.0f : 0.0f, mC2 ? 1.0f : 0.0f, mC1 ? 1.0f : 0.0f, mC0 ? 1.0f : 0.0f};
    return cubic.At(ClampSegmentParameter(t)) != 0.0f;
}
