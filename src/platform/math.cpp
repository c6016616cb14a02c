/*
 * Converts between Euler angles in degrees and quaternions, and reads the turn about z back out.
 * Euler multiplies three AngleAxis turns and eulerAngles undoes exactly that order, so the two
 * must change together.
 */
#include "platform/math.h"

namespace engine {

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.normalized();
  float half = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float ex, float ey, float ez) {
  // Applied about z first, then x, then y.
  return AngleAxis(ey, {0, 1, 0}) * AngleAxis(ex, {1, 0, 0}) * AngleAxis(ez, {0, 0, 1});
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler() above (y·x·z order), angles in [0, 360).
  Quaternion q = Normalized();
  float sinX = 2 * (q.w * q.x - q.y * q.z);
  float ex, ey, ez;
  // Near 90 degrees about x the y and z turns share one axis, so y takes the whole turn and z is
  // 0. The branch also keeps asin inside its domain.
  if (std::fabs(sinX) >= 0.9999f) {
    ex = std::copysign(90.0f, sinX);
    ey = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z)) * Mathf::Rad2Deg;
    ez = 0;
  } else {
    ex = std::asin(sinX) * Mathf::Rad2Deg;
    ey = std::atan2(2 * (q.x * q.z + q.w * q.y), 1 - 2 * (q.x * q.x + q.y * q.y)) * Mathf::Rad2Deg;
    ez = std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z)) * Mathf::Rad2Deg;
  }
  auto wrap = [](float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // Adding 360 to -0.00001 rounds to 360 in float, so the top folds to 0.
    if (a >= 360.0f - 1e-4f) a = 0;
    return a;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

float Quaternion::zAngle() const {
  Quaternion q = Normalized();
  return std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z)) * Mathf::Rad2Deg;
}

}  // namespace engine
