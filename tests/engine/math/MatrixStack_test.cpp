/*
 * Tests a growable stack of matrices and a set of process-wide matrix stacks, one for each of
 * three modes. One stack is current at a time; push, pop, translate, rotate and multiply act on
 * the current stack's top, while a get names its mode itself. The stacks come into being on first
 * use with one identity each and modelview current, and stay until they are freed, so the fixture
 * frees them around each test.
 */
#include <gtest/gtest.h>

#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/math/Vec3.h"

using namespace sg;

namespace {

Mat4 identityMatrix() {
    Mat4 m;
    Mat4::identity(&m);
    return m;
}

Mat4 translationMatrix(float x, float y, float z) {
    Mat4 m;
    Mat4::translation(&m, x, y, z);
    return m;
}

Mat4 top(unsigned int mode) {
    Mat4 m;
    // The filler makes a get that writes nothing visible, instead of returning whatever m held.
    for (float& e : m.mat) {
        e = -99.0f;
    }
    matrixStackGet(mode, &m);
    return m;
}

void expectMatEq(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.mat[i], expected.mat[i], tolerance) << "element " << i;
    }
}

// Each case starts before the process-wide stacks exist.
class MatrixStackOps : public ::testing::Test {
protected:
    void SetUp() override { matrixStackFreeAll(); }
    void TearDown() override { matrixStackFreeAll(); }
};

} // namespace

TEST(MatrixStackStruct, GrowsByFiftyAtThirtyAndEightyWithoutLosingData) {
    MatrixStack stack;
    stack.init();
    EXPECT_EQ(stack.capacity, 30);
    EXPECT_EQ(stack.count, 0);
    EXPECT_EQ(stack.top, nullptr);

    for (int i = 0; i < 29; ++i) {
        const Mat4 m = translationMatrix(static_cast<float>(i), 0.0f, 0.0f);
        stack.push(&m);
    }
    EXPECT_EQ(stack.capacity, 30);
    const Mat4 m29 = translationMatrix(29.0f, 0.0f, 0.0f);
    // The thirtieth push already grows the storage: room is made when count reaches the capacity,
    // not on the push after it.
    stack.push(&m29);
    EXPECT_EQ(stack.count, 30);
    EXPECT_EQ(stack.capacity, 80);
    EXPECT_EQ(stack.top, &stack.storage[29]);
    for (int i = 30; i < 80; ++i) {
        // The argument points into the stack's own storage, which the eightieth push enlarges, so
        // the matrix has to be read before the old block goes.
        stack.push(stack.top); // pushing the top itself must survive the growth
    }
    EXPECT_EQ(stack.capacity, 130);
    EXPECT_EQ(stack.top->mat[12], 29.0f);
    // The first thirty entries differ in x, which shows that both growths kept contents and order.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(stack.storage[i].mat[12], static_cast<float>(i));
    }
    stack.pop();
    EXPECT_EQ(stack.count, 79);
    EXPECT_EQ(stack.top, &stack.storage[78]);

    stack.release();
    EXPECT_EQ(stack.capacity, 0);
    EXPECT_EQ(stack.count, 0);
    EXPECT_EQ(stack.top, nullptr);
    EXPECT_EQ(stack.storage, nullptr);
}

TEST_F(MatrixStackOps, FirstGetOfEveryModeIsTheIdentity) {
    expectMatEq(top(MatrixModeProjection), identityMatrix(), 0.0f);
    expectMatEq(top(MatrixModeModelview), identityMatrix(), 0.0f);
    expectMatEq(top(MatrixModeTexture), identityMatrix(), 0.0f);
}

TEST_F(MatrixStackOps, GetWithAnUnknownModeLeavesTheOutputAlone) {
    Mat4 out;
    for (float& e : out.mat) {
        e = 3.0f;
    }
    matrixStackGet(5891, &out);
    for (float e : out.mat) {
        EXPECT_EQ(e, 3.0f);
    }
}

TEST_F(MatrixStackOps, ThirtyOnePushesPopBackInReverseOrder) {
    matrixStackSelect(MatrixModeModelview);
    for (int i = 1; i <= 31; ++i) {
        matrixStackPush();
        matrixStackTranslate(1.0f, 0.0f, 0.0f);
        // A push copies the top, so the unit translations add up: after the i-th push the top
        // stands at x = i, above a bottom identity that the last pop uncovers.
        EXPECT_EQ(top(MatrixModeModelview).mat[12], static_cast<float>(i));
    }
    for (int i = 30; i >= 0; --i) {
        matrixStackPop();
        expectMatEq(top(MatrixModeModelview), translationMatrix(static_cast<float>(i), 0.0f, 0.0f), 0.0f);
    }
    expectMatEq(top(MatrixModeModelview), identityMatrix(), 0.0f);
}

TEST_F(MatrixStackOps, SelectChoosesTheStackAndIgnoresUnknownModes) {
    matrixStackSelect(MatrixModeProjection);
    // The unknown mode keeps projection current, so the translation below lands there.
    matrixStackSelect(5891);
    matrixStackTranslate(0.0f, 5.0f, 0.0f);
    expectMatEq(top(MatrixModeProjection), translationMatrix(0.0f, 5.0f, 0.0f), 0.0f);
    expectMatEq(top(MatrixModeModelview), identityMatrix(), 0.0f);

    matrixStackSelect(MatrixModeTexture);
    matrixStackTranslate(0.0f, 0.0f, 2.0f);
    expectMatEq(top(MatrixModeTexture), translationMatrix(0.0f, 0.0f, 2.0f), 0.0f);
    expectMatEq(top(MatrixModeProjection), translationMatrix(0.0f, 5.0f, 0.0f), 0.0f);
}

TEST_F(MatrixStackOps, OperationsPostMultiplyTheTop) {
    matrixStackSelect(MatrixModeModelview);
    matrixStackLoadIdentity();
    matrixStackTranslate(10.0f, 0.0f, 0.0f);
    matrixStackRotate(90.0f, 0.0f, 0.0f, 1.0f);
    Mat4 scale;
    Mat4::identity(&scale);
    scale.mat[0] = 2.0f;
    // After this the top is translation * rotation * scale: (1, 0, 0) is stretched to (2, 0, 0),
    // turned to (0, 2, 0) and moved to (10, 2, 0). The rotation takes degrees.
    matrixStackMultiply(&scale);

    const Mat4 m = top(MatrixModeModelview);
    Vec3 p = {1.0f, 0.0f, 0.0f};
    Vec3::transformCoord(&p, &p, &m);
    // Scale first, then the rotation, then the translation.
    EXPECT_NEAR(p.x, 10.0f, 1e-3f);
    EXPECT_NEAR(p.y, 2.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);

    matrixStackLoadIdentity();
    expectMatEq(top(MatrixModeModelview), identityMatrix(), 0.0f);
}

TEST_F(MatrixStackOps, PushCopiesSoLaterChangesAffectOnlyTheCopy) {
    matrixStackSelect(MatrixModeProjection);
    matrixStackTranslate(3.0f, 0.0f, 0.0f);
    matrixStackPush();
    expectMatEq(top(MatrixModeProjection), translationMatrix(3.0f, 0.0f, 0.0f), 0.0f);
    matrixStackLoadIdentity();
    matrixStackPop();
    expectMatEq(top(MatrixModeProjection), translationMatrix(3.0f, 0.0f, 0.0f), 0.0f);
}

TEST_F(MatrixStackOps, FreeAllStartsAgainFromSingleIdentities) {
    matrixStackSelect(MatrixModeTexture);
    matrixStackTranslate(1.0f, 2.0f, 3.0f);
    matrixStackPush();
    matrixStackPush();
    matrixStackFreeAll();

    // This get re-creates the stacks; nothing is selected before the translation below.
    expectMatEq(top(MatrixModeTexture), identityMatrix(), 0.0f);
    // Modelview is current again after the re-creation.
    matrixStackTranslate(4.0f, 0.0f, 0.0f);
    expectMatEq(top(MatrixModeModelview), translationMatrix(4.0f, 0.0f, 0.0f), 0.0f);
    expectMatEq(top(MatrixModeTexture), identityMatrix(), 0.0f);
}

TEST_F(MatrixStackOps, PoppingTheBottomKeepsAnIdentity) {
    matrixStackSelect(MatrixModeModelview);
    matrixStackTranslate(7.0f, 0.0f, 0.0f);
    // In a debug build the pop happens in a child process that dies; the checks under NDEBUG
    // follow a pop made in this process, which leaves an identity where the translated bottom was.
    EXPECT_DEBUG_DEATH(matrixStackPop(), "bottom matrix");
#ifdef NDEBUG
    expectMatEq(top(MatrixModeModelview), identityMatrix(), 0.0f);
    matrixStackPop();
    // The stack still works normally afterwards.
    matrixStackPush();
    matrixStackTranslate(1.0f, 0.0f, 0.0f);
    matrixStackPop();
    expectMatEq(top(MatrixModeModelview), identityMatrix(), 0.0f);
#endif
}

TEST_F(MatrixStackOps, PopOrTranslateBeforeCreationIsACallerError) {
    EXPECT_DEBUG_DEATH(matrixStackTranslate(1.0f, 0.0f, 0.0f), "before any select or push");
#ifdef NDEBUG
    // Without a select the release build creates the stacks and goes on with modelview.
    expectMatEq(top(MatrixModeModelview), translationMatrix(1.0f, 0.0f, 0.0f), 0.0f);
    // Freed again so that the pop below also comes before creation.
    matrixStackFreeAll();
    matrixStackPop();
    matrixStackRotate(90.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(top(MatrixModeModelview).mat[1], 1.0f, 1e-4f);
#endif
}
