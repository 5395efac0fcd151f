#pragma once

#include "engine/math/Mat4.h"
#include "engine/base/SGObject.h"
#include "engine/math/Vec3.h"

namespace sg {

// Look-at camera a node may own: eye (0, 0, FLT_EPSILON), centre (0, 0, 0), up (0, 1, 0).
// Its matrix is the identity until the camera is made dirty, which nothing does.
class SGCamera : public SGObject {
public:
    SGCamera();
    ~SGCamera() override = default;

    // Recomputes the look-at matrix when dirty, then multiplies the current matrix stack by it.
    void locate();

    bool isDirty() const { return m_dirty; }
    const Mat4& getLookAtMatrix() const { return m_lookAtMatrix; }

private:
    bool m_dirty = false;
    Vec3 m_eye;
    Vec3 m_centre;
    Vec3 m_up;
    Mat4 m_lookAtMatrix;
};

} // namespace sg
