#include "platform/Math.h"

#include <algorithm>

#include "platform/DetMath.h"

namespace rw {

Quat Quat::AngleAxis(float angleDeg, Vec3 axis) {
    // Axes are nearly always unit already (up, a transform's right); skip the square root then.
    float len2 = Dot(axis, axis);
    Vec3 n = std::abs(len2 - 1.0f) < 1e-6f ? axis : rw::Normalized(axis);
    float half = angleDeg * kDegToRad * 0.5f;
    float s = det::Sin(half);
    return {n.x * s, n.y * s, n.z * s, det::Cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    Quat qx = AngleAxis(xDeg, {1, 0, 0});
    Quat qy = AngleAxis(yDeg, {0, 1, 0});
    Quat qz = AngleAxis(zDeg, {0, 0, 1});
    return qy * qx * qz;
}

Quat Quat::Normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-20f) return Identity();
    return {x / len, y / len, z / len, w / len};
}

namespace {
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Vec3 Quat::ToEuler() const {
    // R = Ry * Rx * Rz; read the angles off the rotated basis vectors.
    Vec3 fwd = Rotate({0, 0, 1});
    Vec3 up = Rotate({0, 1, 0});
    Vec3 right = Rotate({1, 0, 0});
    float horizontal = std::sqrt(fwd.x * fwd.x + fwd.z * fwd.z);
    // atan2 rather than asin: asin loses precision close to straight up or down.
    float ax = det::Atan2(-fwd.y, horizontal);
    float ay, az;
    if (horizontal > 1e-5f) {
        ay = det::Atan2(fwd.x, fwd.z);
        az = det::Atan2(right.y, up.y);
    } else {
        // Looking straight up or down: yaw and roll share one axis, so put it all in yaw.
        az = 0;
        ay = det::Atan2(-right.z, right.x);
    }
    return {Wrap360(ax * kRadToDeg), Wrap360(ay * kRadToDeg), Wrap360(az * kRadToDeg)};
}

float AngleBetween(const Quat& a, const Quat& b) {
    // atan2 of the relative rotation keeps its precision near zero, where acos of a dot does not.
    Quat r = a.Conjugate() * b;
    float v = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    return 2.0f * det::Atan2(v, std::abs(r.w)) * kRadToDeg;
}

}  // namespace rw
