// Matrix4: perspective and orthographic projections, look-at views (Direct3D conventions, both
// handednesses) and the rotation bases built from orientations.
#include "foundation/Matrix4.h"

#include <cmath>

namespace {

// The rotation by pi about +y to float precision, built once: the half angle is half of the float just
// below pi, so its cosine is a tiny positive number rather than an exact 0.
const Quaternion& YawHalfTurn() {
    static const Quaternion turn = [] {
        const double h = 1.5707963146269321;
        Quaternion q{0.0f, float(std::sin(h)), 0.0f, float(std::cos(h))};
        return q.Normalize();
    }();
    return turn;
}

// Every quotient of the projections goes through here: a degenerate camera (zero size, aspect or field
// of view, equal near and far planes) gets 0 in that element instead of an infinity or NaN that would
// spread through every product with the matrix.
float Quotient(float a, float b) {
    const float q = a / b;
    return std::isfinite(q) ? q : 0.0f;
}

Matrix4& Perspective(Matrix4& out, float xs, float ys, float zn, float zf, bool rightHanded) {
    out.SetZero();
    out.m[0][0] = xs;
    out.m[1][1] = ys;
    if (rightHanded) {
        const float q = Quotient(zf, zn - zf);
        out.m[2][2] = q;
        out.m[2][3] = -1.0f;
        out.m[3][2] = q * zn;
    } else {
        const float q = Quotient(zf, zf - zn);
        out.m[2][2] = q;
        out.m[2][3] = 1.0f;
        out.m[3][2] = -q * zn;
    }
    return out;
}

// The orthographic family; a centred box (OrthoLH, OrthoRH) has exactly 0 offsets.
Matrix4& Ortho(Matrix4& out, float sx, float sy, float ox, float oy, float zn, float zf, bool rightHanded) {
    out.SetZero();
    out.m[0][0] = sx;
    out.m[1][1] = sy;
    const float q = rightHanded ? Quotient(1.0f, zn - zf) : Quotient(1.0f, zf - zn);
    out.m[2][2] = q;
    out.m[3][0] = ox;
    out.m[3][1] = oy;
    out.m[3][2] = rightHanded ? q * zn : -q * zn;
    out.m[3][3] = 1.0f;
    return out;
}

Matrix4& OrthoOffCenter(Matrix4& out, float l, float r, float b, float t, float zn, float zf, bool rh) {
    return Ortho(out, Quotient(2.0f, r - l), Quotient(2.0f, t - b), Quotient(-(l + r), r - l),
                 Quotient(-(t + b), t - b), zn, zf, rh);
}

Matrix4& LookAt(Matrix4& out, const Vector3& eye, const Vector3& z, const Vector3& up) {
    const Vector3 Z = z.Normalized();
    const Vector3 X = up.Cross(Z).Normalized();
    const Vector3 Y = Z.Cross(X);
    const Vector3* const axes[3] = {&X, &Y, &Z};
    for (int c = 0; c < 3; ++c) {
        out.m[0][c] = axes[c]->x;
        out.m[1][c] = axes[c]->y;
        out.m[2][c] = axes[c]->z;
        out.m[3][c] = -axes[c]->Dot(eye);
    }
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    out.m[3][3] = 1.0f;
    return out;
}

// v over its length; a zero vector (parallel axes) stays zero instead of becoming 0/0.
Vector3 DividedByLength(const Vector3& v) {
    const float length = v.Length();
    return length > 0.0f ? v / length : v;
}

Matrix4& RowsOf(Matrix4& out, const Vector3& r0, const Vector3& r1, const Vector3& r2) {
    out = Matrix4(r0.x, r0.y, r0.z, 0.0f, r1.x, r1.y, r1.z, 0.0f, r2.x, r2.y, r2.z, 0.0f, 0.0f, 0.0f, 0.0f,
                  1.0f);
    return out;
}

} // namespace

Matrix4& Matrix4::PerspectiveLH(Matrix4& out, float w, float h, float zn, float zf) {
    return Perspective(out, Quotient(2.0f * zn, w), Quotient(2.0f * zn, h), zn, zf, false);
}

Matrix4& Matrix4::PerspectiveRH(Matrix4& out, float w, float h, float zn, float zf) {
    return Perspective(out, Quotient(2.0f * zn, w), Quotient(2.0f * zn, h), zn, zf, true);
}

Matrix4& Matrix4::PerspectiveFovLH(Matrix4& out, float fovy, float aspect, float zn, float zf) {
    const float ys = Quotient(1.0f, std::tan(fovy * 0.5f));
    return Perspective(out, Quotient(ys, aspect), ys, zn, zf, false);
}

Matrix4& Matrix4::PerspectiveFovRH(Matrix4& out, float fovy, float aspect, float zn, float zf) {
    const float ys = Quotient(1.0f, std::tan(fovy * 0.5f));
    return Perspective(out, Quotient(ys, aspect), ys, zn, zf, true);
}

Matrix4& Matrix4::OrthoLH(Matrix4& out, float w, float h, float zn, float zf) {
    return Ortho(out, Quotient(2.0f, w), Quotient(2.0f, h), 0.0f, 0.0f, zn, zf, false);
}

Matrix4& Matrix4::OrthoRH(Matrix4& out, float w, float h, float zn, float zf) {
    return Ortho(out, Quotient(2.0f, w), Quotient(2.0f, h), 0.0f, 0.0f, zn, zf, true);
}

Matrix4& Matrix4::OrthoOffCenterLH(Matrix4& out, float l, float r, float b, float t, float zn, float zf) {
    return OrthoOffCenter(out, l, r, b, t, zn, zf, false);
}

Matrix4& Matrix4::OrthoOffCenterRH(Matrix4& out, float l, float r, float b, float t, float zn, float zf) {
    return OrthoOffCenter(out, l, r, b, t, zn, zf, true);
}

Matrix4& Matrix4::LookAtLH(Matrix4& out, const Vector3& eye, const Vector3& at, const Vector3& up) {
    return LookAt(out, eye, at - eye, up);
}

Matrix4& Matrix4::LookAtRH(Matrix4& out, const Vector3& eye, const Vector3& at, const Vector3& up) {
    return LookAt(out, eye, eye - at, up);
}

Matrix4& Matrix4::RotationYawHalfTurn(Matrix4& out, const Quaternion& q) {
    return RotationQuaternion(out, q * YawHalfTurn());
}

Matrix4& Matrix4::RotationUpright(Matrix4& out, const Quaternion& q) {
    const Vector3 forward = q.Rotate(Vector3::Forward);
    const Vector3 up = q.Rotate(Vector3::Up);
    const Vector3 right = forward.Cross(up).Normalized();
    const Vector3 back = Vector3(-right.z, 0.0f, right.x).Normalized();
    return RowsOf(out, right, Vector3::Up, back);
}

Matrix4& Matrix4::RotationFromAxes(Matrix4& out, const Quaternion& q1, const Quaternion& q2) {
    const Vector3 forward = q1.Rotate(Vector3::Forward);
    const Vector3 up = q2.Rotate(Vector3::Up);
    const Vector3 right = DividedByLength(forward.Cross(up));
    return RowsOf(out, right, up, DividedByLength(right.Cross(up)));
}
