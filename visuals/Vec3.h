#pragma once

#include <cmath>

namespace quorvane
{

// A point or direction in the cube's model space or the view's space.
struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;

    double& operator[](int axis) noexcept { return axis == 0 ? x : (axis == 1 ? y : z); }
    double operator[](int axis) const noexcept { return axis == 0 ? x : (axis == 1 ? y : z); }
};

// Rotates p in place by angle (radians) about model axis 0, 1 or 2; +pi/2 is the quarter turn that a twist
// with dir +1 makes.
inline void rotateAboutAxis(double angle, int axis, Vec3& p) noexcept
{
    const double c = std::cos(angle), s = std::sin(angle);
    if (axis == 0)
    {
        const double y = c * p.y - s * p.z, z = s * p.y + c * p.z;
        p.y = y;
        p.z = z;
    }
    else if (axis == 1)
    {
        const double x = c * p.x + s * p.z, z = c * p.z - s * p.x;
        p.x = x;
        p.z = z;
    }
    else
    {
        const double x = c * p.x - s * p.y, y = s * p.x + c * p.y;
        p.x = x;
        p.y = y;
    }
}

} // namespace quorvane
