#pragma once

#include "engine/math/Mat4.h"

namespace sg {

// Matrix modes (the GL values): which process-wide stack the stack operations work on.
enum MatrixMode : unsigned int {
    MatrixModeModelview = 5888,
    MatrixModeProjection = 5889,
    MatrixModeTexture = 5890,
};

// Growable stack of matrices; the top is the last pushed one. Grows by 50 matrices whenever count
// reaches capacity, so a push never loses data and a balanced push/pop allocates nothing.
struct MatrixStack {
    static constexpr int kInitialCapacity = 30;
    static constexpr int kGrowth = 50;

    int capacity = 0;
    int count = 0;
    Mat4* top = nullptr;
    Mat4* storage = nullptr;

    MatrixStack() = default;
    ~MatrixStack() { delete[] storage; }
    MatrixStack(const MatrixStack&) = delete;
    MatrixStack& operator=(const MatrixStack&) = delete;

    // Capacity 30, count 0, no top, storage for 30 matrices. Frees any storage held before.
    void init();
    // Copies the matrix (which may be the current top) into the next slot and makes it the top.
    void push(const Mat4* matrix);
    // Removes the top. The bottom matrix is never removed: popping it makes it the identity
    // (asserts in debug builds). An empty stack is left alone.
    void pop();
    // Frees the storage; capacity and count 0, no top.
    void release();
};

// Stack operations on the current one of three process-wide stacks (main thread only).
// Each stack starts with one identity matrix. Push, select, load identity, multiply and get create
// the stacks when needed; pop, translate and rotate expect them to exist (asserts in debug builds,
// creates them in release builds).

// Once per creation: the three stacks with an identity each, modelview current.
void matrixStackInitialize();
// 5888, 5889, 5890 make that stack current; any other value changes nothing.
void matrixStackSelect(unsigned int mode);
// Pushes a copy of the current top.
void matrixStackPush();
// Removes the current top; the bottom matrix stays (see MatrixStack::pop).
void matrixStackPop();
void matrixStackLoadIdentity();
// top = top x matrix.
void matrixStackMultiply(const Mat4* matrix);
// top = top x translation(x, y, z).
void matrixStackTranslate(float x, float y, float z);
// top = top x rotation about (x, y, z) by the angle in degrees.
void matrixStackRotate(float angle, float x, float y, float z);
// Copies the top of the stack of that mode into out; any other mode leaves out untouched.
void matrixStackGet(unsigned int mode, Mat4* out);
// Frees the three stacks; the next creating operation starts again from single identities.
void matrixStackFreeAll();
// The top of the stack of that mode (null for any other mode), valid until the next stack operation.
const Mat4* matrixStackTop(unsigned int mode);
// Changes whenever an operation may have changed the projection top (any push, pop, load, multiply,
// translate or rotate on the projection stack, and creating or freeing the stacks): equal versions
// mean an equal projection.
unsigned long matrixStackProjectionVersion();

// Power-of-two factor by which the projection reaches GL (the programs' projection and MVP uniforms):
// scaling the whole matrix changes no pixel, only how large clip coordinates get. The stacks
// themselves never carry it. 1 until set and again after matrixStackFreeAll; a value that is not a
// positive finite number counts as 1.
void matrixStackSetClipScale(float scale);
float matrixStackClipScale();
// Multiplies every element of the matrix by scale; with a power of two (as the clip scale is) every
// element stays exact.
void matrixScaleUniformly(Mat4* matrix, float scale);

} // namespace sg
