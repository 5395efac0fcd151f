/*
 * Multiplies the matrix stack by a cached look-at matrix, which starts as the identity and is
 * recomputed only when flagged dirty.
 */
#include "engine/nodes/SGCamera.h"

#include "engine/math/MatrixStack.h"

#include <cfloat>

namespace sg {

SGCamera::SGCamera() {
    // The tiny z offset keeps the eye apart from the centre, so the view direction is not zero.
    Vec3::fill(&m_eye, 0.0f, 0.0f, FLT_EPSILON);
    Vec3::fill(&m_centre, 0.0f, 0.0f, 0.0f);
    Vec3::fill(&m_up, 0.0f, 1.0f, 0.0f);
    Mat4::identity(&m_lookAtMatrix);
}

void SGCamera::locate() {
    if (m_dirty) {
        Mat4::lookAt(&m_lookAtMatrix, &m_eye, &m_centre, &m_up);
        m_dirty = false;
    }
    matrixStackMultiply(&m_lookAtMatrix);
}

} // namespace sg
