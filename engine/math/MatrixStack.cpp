/*
 * Keeps global modelview, projection and texture matrix stacks in the style of fixed-function
 * OpenGL, one of them selected as the target of the changing operations. The stacks are created on
 * demand, each with an identity at the bottom, and can be created again after being freed.
 * Operations on the selected projection stack raise a version number, so callers can compare
 * numbers instead of matrices to notice a possible change. Nothing here locks the shared state.
 */
#include "engine/math/MatrixStack.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/math/MatrixMath.h"
#include "engine/math/Vec3.h"

namespace sg {

// Frees the old array first, so storage must be null or owned by this stack. top stays null until
// the first push.
void MatrixStack::init() {
    delete[] storage;
    capacity = kInitialCapacity;
    count = 0;
    top = nullptr;
    storage = new Mat4[kInitialCapacity];
}

void MatrixStack::push(const Mat4* matrix) {
    assert(storage && "push on a stack that was not initialised");
    assert(matrix);
    if (!matrix) {
        return;
    }
    if (!storage) {
        init();
    }
    // Copied before any growth, because matrix may point into storage, as it does when
    // matrixStackPush passes the current top.
    Mat4::assign(&storage[count], matrix);
    top = &storage[count];
    ++count;
    // Growing as soon as the array is full leaves a free slot for the next push. The old array is
    // deleted, so top must be set again and pointers taken earlier from matrixStackTop dangle.
    if (count >= capacity) {
        Mat4* grown = new Mat4[capacity + kGrowth];
        std::memcpy(grown, storage, sizeof(Mat4) * static_cast<size_t>(count));
        delete[] storage;
        storage = grown;
        capacity += kGrowth;
        top = &storage[count - 1];
    }
}

void MatrixStack::pop() {
    assert(count > 1 && "pop below the bottom matrix of a stack");
    if (count <= 0) {
        return;
    }
    // The bottom matrix is reset instead of removed, so top stays valid where asserts are compiled
    // out.
    if (count == 1) {
        Mat4::identity(top);
        return;
    }
    --count;
    top = &storage[count - 1];
}

void MatrixStack::release() {
    delete[] storage;
    storage = nullptr;
    top = nullptr;
    capacity = 0;
    count = 0;
}

namespace {

MatrixStack g_modelviewStack;
MatrixStack g_projectionStack;
MatrixStack g_textureStack;
MatrixStack* g_currentStack = nullptr;
bool g_initialized = false;
unsigned long g_projectionVersion = 0;
float g_clipScale = 1.0f;

// Called by every operation on the current stack that may change its top.
void touchCurrent() {
    if (g_currentStack == &g_projectionStack) {
        // Rises even if the top keeps its value, as on a push.
        ++g_projectionVersion;
    }
}

void ensureCreated() {
    if (!g_initialized) {
        matrixStackInitialize();
    }
}

// For the operations whose callers always select or push first.
void expectCreated() {
    assert(g_initialized && "matrix stack used before any select or push");
    ensureCreated();
}

} // namespace

void matrixStackInitialize() {
    if (g_initialized) {
        return;
    }
    Mat4 identity;
    Mat4::identity(&identity);
    for (MatrixStack* stack : {&g_modelviewStack, &g_projectionStack, &g_textureStack}) {
        stack->init();
        // Gives top a matrix to point to, which matrixStackPush copies and the multiplying
        // operations read.
        stack->push(&identity);
    }
    g_currentStack = &g_modelviewStack;
    g_initialized = true;
    ++g_projectionVersion;
}

void matrixStackSelect(unsigned int mode) {
    ensureCreated();
    switch (mode) {
    case MatrixModeModelview:
        g_currentStack = &g_modelviewStack;
        break;
    case MatrixModeProjection:
        g_currentStack = &g_projectionStack;
        break;
    case MatrixModeTexture:
        g_currentStack = &g_textureStack;
        break;
    default:
        break;
    }
}

void matrixStackPush() {
    ensureCreated();
    touchCurrent();
    g_currentStack->push(g_currentStack->top);
}

void matrixStackPop() {
    expectCreated();
    touchCurrent();
    g_currentStack->pop();
}

void matrixStackLoadIdentity() {
    ensureCreated();
    touchCurrent();
    Mat4::identity(g_currentStack->top);
}

void matrixStackMultiply(const Mat4* matrix) {
    assert(matrix);
    ensureCreated();
    if (!matrix) {
        return;
    }
    touchCurrent();
    // Multiplying on the right makes the new matrix act on points before the transforms already on
    // the stack.
    Mat4::multiply(g_currentStack->top, g_currentStack->top, matrix);
}

void matrixStackTranslate(float x, float y, float z) {
    expectCreated();
    Mat4 move;
    Mat4::translation(&move, x, y, z);
    touchCurrent();
    Mat4::multiply(g_currentStack->top, g_currentStack->top, &move);
}

void matrixStackRotate(float angle, float x, float y, float z) {
    expectCreated();
    const Vec3 axis = {x, y, z};
    Mat4 rotation;
    Mat4::rotationAxisAngle(&rotation, &axis, degreesToRadians(angle));
    touchCurrent();
    Mat4::multiply(g_currentStack->top, g_currentStack->top, &rotation);
}

void matrixStackGet(unsigned int mode, Mat4* out) {
    assert(out);
    ensureCreated();
    if (!out) {
        return;
    }
    switch (mode) {
    case MatrixModeModelview:
        Mat4::assign(out, g_modelviewStack.top);
        break;
    case MatrixModeProjection:
        Mat4::assign(out, g_projectionStack.top);
        break;
    case MatrixModeTexture:
        Mat4::assign(out, g_textureStack.top);
        break;
    default:
        break;
    }
}

// The pointer shows later changes made in place, but a push that grows the stack or
// matrixStackFreeAll invalidates it. An unknown mode gives null.
const Mat4* matrixStackTop(unsigned int mode) {
    ensureCreated();
    switch (mode) {
    case MatrixModeModelview:
        return g_modelviewStack.top;
    case MatrixModeProjection:
        return g_projectionStack.top;
    case MatrixModeTexture:
        return g_textureStack.top;
    default:
        return nullptr;
    }
}

unsigned long matrixStackProjectionVersion() {
    return g_projectionVersion;
}

void matrixStackSetClipScale(float scale) {
    g_clipScale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

float matrixStackClipScale() {
    return g_clipScale;
}

void matrixScaleUniformly(Mat4* matrix, float scale) {
    if (scale == 1.0f) {
        return;
    }
    // The w row is scaled too, so the position after the divide by w is unchanged: (2, 4, 6, 2)
    // times 0.5 is (1, 2, 3, 1), and both give (1, 2, 3).
    for (float& element : matrix->mat) {
        element *= scale;
    }
}

void matrixStackFreeAll() {
    // Raised, not reset, so a number remembered from before does not match the recreated stack.
    ++g_projectionVersion;
    g_clipScale = 1.0f;
    g_modelviewStack.release();
    g_projectionStack.release();
    g_textureStack.release();
    g_currentStack = nullptr;
    g_initialized = false;
}

} // namespace sg
