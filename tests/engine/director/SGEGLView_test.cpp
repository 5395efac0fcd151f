/*
 * Tests how the view fits a design area into a pixel frame and how it turns platform touches into
 * numbered touch sets. The fit cases follow one path: frame size, then design size and policy,
 * then the values seen on the view, on the shared director and in converted touches. The touch
 * tests record what a delegate receives and check slot numbers, positions and reference counts.
 * Touch slots and the director are shared across the process, so tests lift the fingers they put
 * down. The last group needs a GL context and reads viewport and scissor back from GL.
 */
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/director/EGLTouchDelegate.h"
#include "engine/director/SGDirector.h"
#include "engine/director/SGEGLView.h"
#include "engine/base/SGSet.h"
#include "engine/input/SGTouch.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"
#include "engine/platform/SGGLContext.h"

namespace {

using sg::SGEGLView;
using sg::SGEvent;
using sg::SGSet;
using sg::SGTouch;

// A snapshot taken inside the delegate call. The reference count is only meaningful at that
// moment, since slot and set let go of the touch afterwards.
struct Delivered {
    int id;
    float x;
    float y;
    unsigned int references;
};

struct Delivery {
    std::string kind;
    std::vector<Delivered> touches; // by ascending id
};

// Keeps what each touch-set call carried.
class RecordingTouchDelegate : public sg::EGLTouchDelegate {
public:
    void touchesBegan(SGSet* touches, SGEvent*) override { record("began", touches); }
    void touchesMoved(SGSet* touches, SGEvent*) override { record("moved", touches); }
    void touchesEnded(SGSet* touches, SGEvent*) override { record("ended", touches); }
    void touchesCancelled(SGSet* touches, SGEvent*) override { record("cancelled", touches); }

    // Ids per call, for example "began:0,1".
    std::vector<std::string> summary() const {
        std::vector<std::string> out;
        for (const Delivery& delivery : deliveries) {
            std::string text = delivery.kind + ":";
            // A call with an empty set still gives an entry, such as "ended:", which tells it
            // apart from no call at all.
            for (std::size_t i = 0; i < delivery.touches.size(); ++i) {
                text += (i > 0 ? "," : "") + std::to_string(delivery.touches[i].id);
            }
            out.push_back(text);
        }
        return out;
    }

    std::vector<Delivery> deliveries;

private:
    void record(const char* kind, SGSet* touches) {
        Delivery delivery{kind, {}};
        // Values are copied out because the touches may be gone once the delivery is over.
        for (sg::SGObject* member : *touches) {
            SGTouch* touch = static_cast<SGTouch*>(member);
            delivery.touches.push_back({touch->getID(), touch->getLocationInView().x,
                                        touch->getLocationInView().y, touch->getReferenceCount()});
        }
        // Sorting by id makes the expected lists independent of the order in which the set is
        // walked.
        std::sort(delivery.touches.begin(), delivery.touches.end(),
                  [](const Delivered& a, const Delivered& b) { return a.id < b.id; });
        deliveries.push_back(delivery);
    }
};

// Frame and view values are pixels; design, visible and offset values are design units. The scales
// are pixels per design unit, and the offset is what the director receives as its design-origin
// offset.
struct FitCase {
    float frameW, frameH, designW, designH;
    sg::ScreenFitPolicy policy;
    float scaleX, scaleY;
    float newDesignW, newDesignH;
    float viewX, viewY, viewW, viewH;
    float visibleW, visibleH, visibleX, visibleY;
    float offsetX, offsetY;
};

// For 1125 x 2436 with a 640 x 1136 design, the width ratio is 1.7578 and the height ratio 2.1444.
// Fit takes the smaller: 1136 x 1.7578 = 1996.875 pixels, leaving 219.5625 above and below. Cover
// takes the larger: 1372.39 pixels wide, so 123.70 hang over on each side and 524.63 units stay
// visible. Fixed height turns those 524.63 into a design width of 525, with offset (525 - 640) / 2
// = -57.5. Fixed width gives 1386 high, with offset (1386 - 1136) / 2 = 125.
const FitCase kFitCases[] = {
    // The phone of 1125 x 2436 pixels with a portrait design.
    {1125, 2436, 640, 1136, sg::kScreenFitStretch, 1.7578125f, 2.1443662f, 640, 1136,
     0, 0, 1125, 2436, 640, 1136, 0, 0, 0, 0},
    {1125, 2436, 640, 1136, sg::kScreenFitCover, 2.1443662f, 2.1443662f, 640, 1136,
     -123.6972f, 0, 1372.3944f, 2436, 524.6306f, 1136, 57.6847f, 0, 0, 0},
    {1125, 2436, 640, 1136, sg::kScreenFitFit, 1.7578125f, 1.7578125f, 640, 1136,
     0, 219.5625f, 1125, 1996.875f, 640, 1136, 0, 0, 0, 0},
    {1125, 2436, 640, 1136, sg::kScreenFitFixedHeight, 2.1443662f, 2.1443662f, 525, 1136,
     -0.3961f, 0, 1125.7922f, 2436, 525, 1136, 0, 0, -57.5f, 0},
    {1125, 2436, 640, 1136, sg::kScreenFitFixedWidth, 1.7578125f, 1.7578125f, 640, 1386,
     0, -0.1640625f, 1125, 2436.328125f, 640, 1386, 0, 0, 0, 125},
    {1125, 2436, 640, 1136, sg::kScreenFitUnset, 1.7578125f, 2.1443662f, 640, 1136,
     0, 0, 1125, 2436, 640, 1136, 0, 0, 0, 0},
    // A tablet of 2732 x 2048 pixels with a landscape design.
    {2732, 2048, 1136, 640, sg::kScreenFitStretch, 2.4049296f, 3.2f, 1136, 640,
     0, 0, 2732, 2048, 1136, 640, 0, 0, 0, 0},
    {2732, 2048, 1136, 640, sg::kScreenFitCover, 3.2f, 3.2f, 1136, 640,
     -451.6f, 0, 3635.2f, 2048, 853.75f, 640, 141.125f, 0, 0, 0},
    {2732, 2048, 1136, 640, sg::kScreenFitFit, 2.4049296f, 2.4049296f, 1136, 640,
     0, 254.4225f, 2732, 1539.155f, 1136, 640, 0, 0, 0, 0},
    {2732, 2048, 1136, 640, sg::kScreenFitFixedHeight, 3.2f, 3.2f, 854, 640,
     -0.4f, 0, 2732.8f, 2048, 854, 640, 0, 0, -141, 0},
    {2732, 2048, 1136, 640, sg::kScreenFitFixedWidth, 2.4049296f, 2.4049296f, 1136, 852,
     0, -0.5f, 2732, 2049, 1136, 852, 0, 0, 0, 106},
    // Frame and design alike: every policy is the identity.
    {640, 1136, 640, 1136, sg::kScreenFitCover, 1, 1, 640, 1136, 0, 0, 640, 1136, 640, 1136,
     0, 0, 0, 0},
    {640, 1136, 640, 1136, sg::kScreenFitFixedWidth, 1, 1, 640, 1136, 0, 0, 640, 1136, 640, 1136,
     0, 0, 0, 0},
};

class FitPolicy : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitPolicy, ScalesDesignSizeVisibleAreaAndViewport) {
    const FitCase& c = GetParam();
    SGEGLView view;
    view.setFrameSize(c.frameW, c.frameH);
    // The frame must be set first: this call computes the scales and viewport from it and passes
    // the results on to the shared director.
    view.setDesignResolutionSize(c.designW, c.designH, c.policy);

    EXPECT_EQ(view.getResolutionPolicy(), c.policy);
    EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-5);
    EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-5);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, c.newDesignW);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, c.newDesignH);
    EXPECT_FLOAT_EQ(view.getFrameSize().width, c.frameW);
    EXPECT_NEAR(view.getVisibleSize().width, c.visibleW, 1e-3);
    EXPECT_NEAR(view.getVisibleSize().height, c.visibleH, 1e-3);
    EXPECT_NEAR(view.getVisibleOrigin().x, c.visibleX, 1e-3);
    EXPECT_NEAR(view.getVisibleOrigin().y, c.visibleY, 1e-3);

    // The director takes the design size as its window size and the design-origin offset.
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    EXPECT_FLOAT_EQ(director->getWinSize().width, c.newDesignW);
    EXPECT_FLOAT_EQ(director->getWinSize().height, c.newDesignH);
    EXPECT_FLOAT_EQ(director->getDesignOriginOffset().x, c.offsetX);
    EXPECT_FLOAT_EQ(director->getDesignOriginOffset().y, c.offsetY);

    // The viewport's corners map to the design area's corners.
    RecordingTouchDelegate delegate;
    view.setTouchDelegate(&delegate);
    // Two fingers stand on opposite corners of the expected viewport rectangle, which tests its
    // position and size through the touch conversion.
    const std::int32_t ids[] = {11, 12};
    const float xs[] = {c.viewX, c.viewX + c.viewW};
    const float ys[] = {c.viewY, c.viewY + c.viewH};
    view.handleTouchesBegin(2, ids, xs, ys);
    // Ending both touches frees their slots, which the following cases share.
    view.handleTouchesEnd(2, ids, xs, ys);
    ASSERT_EQ(delegate.deliveries.size(), 2u);
    const std::vector<Delivered>& corners = delegate.deliveries[0].touches;
    // Finger 11 comes first and takes the lower slot, so after sorting index 0 is the origin
    // corner and index 1 the far one.
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_NEAR(corners[0].x, 0.0f, 1e-3);
    EXPECT_NEAR(corners[0].y, 0.0f, 1e-3);
    EXPECT_NEAR(corners[1].x, c.newDesignW, 1e-3);
    EXPECT_NEAR(corners[1].y, c.newDesignH, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(FrameAndPolicy, FitPolicy, ::testing::ValuesIn(kFitCases));

TEST(EGLView, AZeroDesignDimensionChangesNothing) {
    SGEGLView view;
    view.setFrameSize(1125, 2436);
    view.setDesignResolutionSize(640, 1136, sg::kScreenFitFixedWidth);
    // Neither call may leave a partial result: policy, scale and the height of 1386 from the
    // fixed-width fit above must all stand, in the director as well.
    view.setDesignResolutionSize(0, 640, sg::kScreenFitFit);
    view.setDesignResolutionSize(640, 0, sg::kScreenFitCover);
    EXPECT_EQ(view.getResolutionPolicy(), sg::kScreenFitFixedWidth);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, 1386);
    EXPECT_FLOAT_EQ(view.getScaleY(), 1.7578125f);
    EXPECT_FLOAT_EQ(sg::SGDirector::sharedDirector()->getWinSize().height, 1386);
}

// False if one of the 16 elements is infinite or not a number, which is what a division by an
// empty frame would leave behind.
bool finite(const sg::Mat4& m) {
    return std::all_of(m.mat, m.mat + 16, [](float value) { return std::isfinite(value); });
}

// A window of no size (0 x 0, 0 x N, N x 0: minimised, or not measured yet) under every policy: the
// design area stands as asked at scale 1, with finite sizes, touches and projections in both
// directions; the next real frame is fitted as if the empty one had never been.
TEST(EGLView, AFrameOfNoSizeKeepsTheDesignAreaAndTheNextRealFrameFitsAsUsual) {
    const sg::SGSize frames[] = {{0, 0}, {0, 2436}, {1125, 0}};
    const sg::ScreenFitPolicy policies[] = {sg::kScreenFitStretch, sg::kScreenFitCover, sg::kScreenFitFit,
                                            sg::kScreenFitFixedHeight, sg::kScreenFitFixedWidth,
                                            sg::kScreenFitUnset};
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    // The projection belongs to the shared director, so it is put back at the end for the tests
    // that follow.
    const sg::SGDirector::Projection before = director->getProjection();
    for (const sg::SGSize& frame : frames) {
        for (const sg::ScreenFitPolicy policy : policies) {
            // Names the frame and policy in a failure message, as the same checks run for 18
            // combinations.
            SCOPED_TRACE(std::to_string(frame.width) + " x " + std::to_string(frame.height) + ", policy " +
                         std::to_string(policy));
            SGEGLView view;
            view.setFrameSize(frame.width, frame.height);
            view.setDesignResolutionSize(640, 1136, policy);
            EXPECT_EQ(view.getResolutionPolicy(), policy);
            EXPECT_FLOAT_EQ(view.getScaleX(), 1.0f);
            EXPECT_FLOAT_EQ(view.getScaleY(), 1.0f);
            EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 640);
            EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, 1136);
            EXPECT_FLOAT_EQ(view.getVisibleSize().width, 640);
            EXPECT_FLOAT_EQ(view.getVisibleSize().height, 1136);
            EXPECT_FLOAT_EQ(view.getVisibleOrigin().x, 0);
            EXPECT_FLOAT_EQ(view.getVisibleOrigin().y, 0);
            EXPECT_FLOAT_EQ(director->getWinSize().width, 640);
            EXPECT_FLOAT_EQ(director->getWinSize().height, 1136);
            EXPECT_FLOAT_EQ(director->getDesignOriginOffset().x, 0);
            EXPECT_FLOAT_EQ(director->getDesignOriginOffset().y, 0);
            for (const sg::SGDirector::Projection projection : {sg::SGDirector::kProjection2D, sg::SGDirector::kProjection3D}) {
                // The matrices are rebuilt here from the window size the view has just handed
                // over, 640 x 1136, and not from the empty frame.
                director->setProjection(projection);
                sg::Mat4 matrix;
                sg::matrixStackGet(sg::MatrixModeProjection, &matrix);
                EXPECT_TRUE(finite(matrix)) << "projection " << projection;
                sg::matrixStackGet(sg::MatrixModeModelview, &matrix);
                EXPECT_TRUE(finite(matrix)) << "projection " << projection;
            }
            RecordingTouchDelegate delegate;
            view.setTouchDelegate(&delegate);
            const std::int32_t id = 11;
            const float x = 30;
            const float y = 40;
            view.handleTouchesBegin(1, &id, &x, &y);
            view.handleTouchesEnd(1, &id, &x, &y);
            ASSERT_EQ(delegate.deliveries.size(), 2u);
            // At scale 1 with no viewport offset, pixels and design units agree, so the point
            // comes back unchanged.
            EXPECT_FLOAT_EQ(delegate.deliveries[0].touches.at(0).x, 30);
            EXPECT_FLOAT_EQ(delegate.deliveries[0].touches.at(0).y, 40);
            view.setTouchDelegate(nullptr);

            // The window gets its size: fitted as a view that had it from the start.
            view.setFrameSize(1125, 2436);
            view.setDesignResolutionSize(640, 1136, policy);
            // A view that never saw the empty frame supplies the expected values, so no numbers
            // have to be repeated for each policy.
            SGEGLView fresh;
            fresh.setFrameSize(1125, 2436);
            fresh.setDesignResolutionSize(640, 1136, policy);
            EXPECT_FLOAT_EQ(view.getScaleX(), fresh.getScaleX());
            EXPECT_FLOAT_EQ(view.getScaleY(), fresh.getScaleY());
            EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, fresh.getDesignResolutionSize().width);
            EXPECT_FLOAT_EQ(view.getDesignResolutionSize().height, fresh.getDesignResolutionSize().height);
            EXPECT_FLOAT_EQ(view.getVisibleSize().width, fresh.getVisibleSize().width);
            EXPECT_FLOAT_EQ(view.getVisibleOrigin().x, fresh.getVisibleOrigin().x);
            EXPECT_FLOAT_EQ(view.getViewPortRect().origin.x, fresh.getViewPortRect().origin.x);
            EXPECT_FLOAT_EQ(view.getViewPortRect().size.height, fresh.getViewPortRect().size.height);
        }
    }
    director->setProjection(before);
}

// Reads the starting values of the shared view first, since the calls further down change it for
// the rest of the process.
TEST(EGLView, WithoutAWindowTheFrameIs640By1136AndSetFrameSizeSetsBothSizes) {
    SGEGLView* view = SGEGLView::sharedOpenGLView();
    EXPECT_EQ(view, SGEGLView::sharedOpenGLView());
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 640);
    EXPECT_FLOAT_EQ(view->getFrameSize().height, 1136);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, 1136);
    EXPECT_EQ(view->getResolutionPolicy(), sg::kScreenFitUnset);
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
    EXPECT_TRUE(view->isOpenGLReady());

    // The default frame of 640 x 1136 holds this design exactly twice, which sets the scale of 2
    // checked below.
    view->setDesignResolutionSize(320, 568, sg::kScreenFitFit);
    // Overwrites the design size together with the frame but leaves the scale alone; fitting again
    // would have given 750 / 320 = 2.34.
    view->setFrameSize(750, 1334);
    EXPECT_FLOAT_EQ(view->getFrameSize().width, 750);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 750);
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, 1334);
    EXPECT_FLOAT_EQ(view->getScaleX(), 2.0f) << "the policy is not applied again";

    // Sets both scales directly, replacing what the policy had computed.
    EXPECT_TRUE(view->setContentScaleFactor(3.0f));
    EXPECT_FLOAT_EQ(view->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 3.0f);
}

// Six fingers, each at x = 10 * its platform id.
class TouchSlots : public ::testing::Test {
protected:
    void SetUp() override {
        view.setFrameSize(640, 1136);
        // Design and frame are equal, so the scale is 1 and positions arrive as they were sent.
        view.setDesignResolutionSize(640, 1136, sg::kScreenFitFit);
        view.setTouchDelegate(&delegate);
    }
    // Touch slots are process-wide: lift every finger a test left down.
    void TearDown() override {
        // The delegate goes first, so lifting the leftover fingers is not reported to it. Some
        // tests install a local delegate that no longer exists by now.
        view.setTouchDelegate(nullptr);
        // Ids that a test has already lifted are in the list too. That does no harm, because ids
        // without a slot are ignored.
        send(&SGEGLView::handleTouchesCancel, begun);
    }
    // Passes one batch of fingers to the given handler. Ids from a begin are remembered for
    // TearDown, including those that found no free slot.
    void send(void (SGEGLView::*operation)(int, const std::int32_t*, const float*, const float*),
              std::vector<std::int32_t> ids) {
        std::vector<float> xs;
        std::vector<float> ys;
        if (operation == &SGEGLView::handleTouchesBegin) {
            begun.insert(begun.end(), ids.begin(), ids.end());
        }
        for (std::int32_t id : ids) {
            xs.push_back(10.0f * static_cast<float>(id));
            ys.push_back(5.0f);
        }
        (view.*operation)(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    // Clears the recording, so each summary covers only the calls made since the last one.
    std::vector<std::string> takeSummary() {
        std::vector<std::string> out = delegate.summary();
        delegate.deliveries.clear();
        return out;
    }

    using Summary = std::vector<std::string>;
    SGEGLView view;
    RecordingTouchDelegate delegate;
    // Platform ids, not slot numbers; the handlers look fingers up by platform id.
    std::vector<std::int32_t> begun;
};

TEST_F(TouchSlots, FiveSlotsAndASixthTouchIgnoredForItsWholeLife) {
    // Fingers 100 to 104 take slots 0 to 4, and 105 finds none. The delegate sees slot numbers,
    // not platform ids.
    send(&SGEGLView::handleTouchesBegin, {100, 101, 102, 103, 104, 105});
    EXPECT_EQ(takeSummary(), (Summary{"began:0,1,2,3,4"}));

    send(&SGEGLView::handleTouchesMove, {105});
    EXPECT_TRUE(takeSummary().empty());
    send(&SGEGLView::handleTouchesEnd, {105});
    // Ending an untracked finger still makes a call, with an empty set, whereas moving one makes
    // no call.
    EXPECT_EQ(takeSummary(), (Summary{"ended:"}));

    // Still ignored after a slot has become free.
    send(&SGEGLView::handleTouchesEnd, {104});
    // Slot 4 is free again, but only a begin assigns slots, so 105 stays out and the set carries
    // just finger 103 in slot 3.
    send(&SGEGLView::handleTouchesMove, {105, 103});
    EXPECT_EQ(takeSummary(), (Summary{"ended:4", "moved:3"}));
}

TEST_F(TouchSlots, FreedSlotsAreReusedLowestFirst) {
    send(&SGEGLView::handleTouchesBegin, {7, 8, 9});
    send(&SGEGLView::handleTouchesEnd, {8});
    send(&SGEGLView::handleTouchesBegin, {20});
    send(&SGEGLView::handleTouchesCancel, {7, 9});
    send(&SGEGLView::handleTouchesBegin, {21, 22, 23});
    // Finger 20 takes slot 1, left free by 8. After 7 and 9 are cancelled, slots 0 and 2 are free
    // while 20 still holds 1, so 21, 22 and 23 get 0, 2 and 3.
    EXPECT_EQ(takeSummary(),
              (Summary{"began:0,1,2", "ended:1", "began:1", "cancelled:0,2", "began:0,2,3"}));
}

TEST_F(TouchSlots, RepeatedBeginAndUntrackedIdsAreIgnored) {
    send(&SGEGLView::handleTouchesBegin, {1});
    // Finger 1 is already down, so only finger 2 is reported, in slot 1. The next begin repeats
    // finger 1 alone and causes no call.
    send(&SGEGLView::handleTouchesBegin, {1, 2});
    send(&SGEGLView::handleTouchesBegin, {1});
    send(&SGEGLView::handleTouchesMove, {42, 43});
    send(&SGEGLView::handleTouchesCancel, {42});
    send(&SGEGLView::handleTouchesMove, {2, 42, 1});
    // Begin and move calls that match no finger leave no entry, while the cancel of 42 leaves an
    // empty one. In the last move 42 is dropped and the other two remain.
    EXPECT_EQ(takeSummary(), (Summary{"began:0", "began:1", "cancelled:", "moved:0,1"}));
}

TEST_F(TouchSlots, PositionsAreConvertedToDesignUnitsAndTrackPreviousPoints) {
    view.setFrameSize(1125, 2436);
    view.setDesignResolutionSize(640, 1136, sg::kScreenFitFit);
    const std::int32_t id = 3;
    const float x0 = 562.5f;
    // A quarter of the way down the viewport, below the 219.5625 pixel border: 499.21875 /
    // 1.7578125 = 284, a quarter of 1136. In x, 562.5 / 1.7578125 = 320.
    const float y0 = 219.5625f + 1996.875f * 0.25f;
    const float x1 = 1125.0f;
    const float y1 = 219.5625f;
    view.handleTouchesBegin(1, &id, &x0, &y0);
    // The handler was called directly and not through send(), so the finger has to be listed by
    // hand for TearDown to lift it.
    begun.push_back(id);
    ASSERT_EQ(delegate.deliveries.size(), 1u);
    EXPECT_NEAR(delegate.deliveries[0].touches[0].x, 320.0f, 1e-3);
    EXPECT_NEAR(delegate.deliveries[0].touches[0].y, 284.0f, 1e-3);

    SGTouch* moved = nullptr;
    // Retains the moved touch so that it can be examined after the call. The reference is given
    // back at the end of the test.
    struct Grab : RecordingTouchDelegate {
        SGTouch** out;
        void touchesMoved(SGSet* touches, SGEvent*) override {
            *out = static_cast<SGTouch*>(*touches->begin());
            (*out)->retain();
        }
    } grab;
    grab.out = &moved;
    view.setTouchDelegate(&grab);
    view.handleTouchesMove(1, &id, &x1, &y1);
    ASSERT_NE(moved, nullptr);
    // The touch carries its slot number, 0, and not the platform id 3.
    EXPECT_EQ(moved->getID(), 0);
    EXPECT_NEAR(moved->getLocationInView().x, 640.0f, 1e-3);
    EXPECT_NEAR(moved->getLocationInView().y, 0.0f, 1e-3);
    // The previous point is where the finger began, already in design units.
    EXPECT_NEAR(moved->getPreviousLocationInView().x, 320.0f, 1e-3);
    EXPECT_NEAR(moved->getPreviousLocationInView().y, 284.0f, 1e-3);
    // In GL coordinates the origin is at the bottom left (the director's conversion inverts the
    // 3D projection in floats, which costs up to about a point and a half at the far corner).
    EXPECT_NEAR(moved->getLocation().x, 640.0f, 2.0f);
    // The y axis is turned over: 1136 - 0 = 1136 here, and 1136 - 284 = 852 for the previous
    // point.
    EXPECT_NEAR(moved->getLocation().y, 1136.0f, 2.0f);
    EXPECT_NEAR(moved->getPreviousLocation().x, 320.0f, 2.0f);
    EXPECT_NEAR(moved->getPreviousLocation().y, 852.0f, 2.0f);
    moved->release();
}

TEST_F(TouchSlots, AnEndedTouchLivesUntilDeliveryIsOver) {
    struct Keeper : RecordingTouchDelegate {
        SGTouch* kept = nullptr;
        void touchesBegan(SGSet* touches, SGEvent* event) override {
            kept = static_cast<SGTouch*>(*touches->begin());
            // Retained before the base class records the touch, so the keeper's own reference is
            // part of the first count of 3.
            kept->retain();
            RecordingTouchDelegate::touchesBegan(touches, event);
        }
    } keeper;
    view.setTouchDelegate(&keeper);
    send(&SGEGLView::handleTouchesBegin, {5});
    send(&SGEGLView::handleTouchesEnd, {5});
    ASSERT_NE(keeper.kept, nullptr);
    ASSERT_EQ(keeper.deliveries.size(), 2u);
    // Slot, set and keeper at the start; set and keeper at the end.
    EXPECT_EQ(keeper.deliveries[0].touches[0].references, 3u);
    // The slot lets go before the ended call, but the set still holds the touch, so a delegate can
    // use it for the whole delivery.
    EXPECT_EQ(keeper.deliveries[1].touches[0].references, 2u);
    EXPECT_EQ(keeper.kept->getReferenceCount(), 1u) << "slot and set let the touch go";
    // Drops the last reference, the one taken in touchesBegan.
    keeper.kept->release();
}

TEST_F(TouchSlots, TouchesWithoutADelegateStillTakeAndFreeSlots) {
    view.setTouchDelegate(nullptr);
    send(&SGEGLView::handleTouchesBegin, {1, 2});
    send(&SGEGLView::handleTouchesMove, {1});
    // Fingers 1 and 2 hold slots 0 and 1. Lifting 1 frees slot 0 although nobody is told, so
    // finger 3 gets number 0 and not 2.
    send(&SGEGLView::handleTouchesEnd, {1});
    view.setTouchDelegate(&delegate);
    send(&SGEGLView::handleTouchesBegin, {3});
    EXPECT_EQ(takeSummary(), (Summary{"began:0"}));
}

// Viewport and scissor boxes go to GL in pixels; needs a current context.
class EGLViewGL : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before the context is created. The final 0 keeps a driver that the
        // environment already names.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        context = sg::SGGLContext::create(300, 200, true);
        ASSERT_NE(context, nullptr) << sg::SGGLContext::lastError();
    }
    // Owned by the fixture, so the context lasts through the test body and is destroyed with the
    // fixture.
    std::unique_ptr<sg::SGGLContext> context;
};

TEST_F(EGLViewGL, TheFrameComesFromTheCurrentDrawable) {
    // With a context current, a new view takes the size of its drawable, 300 x 200, for both frame
    // and design.
    SGEGLView view;
    EXPECT_FLOAT_EQ(view.getFrameSize().width, 300);
    EXPECT_FLOAT_EQ(view.getFrameSize().height, 200);
    EXPECT_FLOAT_EQ(view.getDesignResolutionSize().width, 300);
}

TEST_F(EGLViewGL, ViewportAndScissorInPointsAreTruncatedPixels) {
    struct Case {
        sg::ScreenFitPolicy policy;
        GLint viewport[4];
    };
    const Case cases[] = {
        {sg::kScreenFitCover, {-123, 0, 1372, 2436}},
        {sg::kScreenFitFit, {0, 219, 1125, 1996}},
        {sg::kScreenFitFixedWidth, {0, 0, 1125, 2436}},
    };
    SGEGLView view;
    view.setFrameSize(1125, 2436);
    for (const Case& c : cases) {
        view.setDesignResolutionSize(640, 1136, c.policy);
        // Asking for the whole design area must give the whole viewport rectangle of the policy,
        // including its border or overhang.
        view.setViewPortInPoints(0, 0, view.getDesignResolutionSize().width,
                                 view.getDesignResolutionSize().height);
        GLint viewport[4] = {};
        // Reads back what GL holds, so the check covers the call to GL and not only the view's
        // arithmetic.
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4),
                  std::vector<GLint>(c.viewport, c.viewport + 4))
            << "policy " << c.policy;
    }

    view.setDesignResolutionSize(640, 1136, sg::kScreenFitFit);
    // The scale is 1.7578125 and the border 219.5625: x is 17.58, cut to 17; y is 35.16 + 219.56 =
    // 254.72, cut to 254; the size of 175.78 x 87.89 becomes 175 x 87.
    view.setScissorInPoints(10, 20, 100, 50);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{17, 254, 175, 87}));
    const sg::SGRect rect = view.getScissorRect();
    // The rectangle is computed back from the truncated box, so x returns as 17 / 1.7578125 = 9.67
    // and not as the 10 that was set.
    EXPECT_NEAR(rect.origin.x, 17 / 1.7578125f, 1e-4);
    EXPECT_NEAR(rect.origin.y, (254 - 219.5625f) / 1.7578125f, 1e-4);
    EXPECT_NEAR(rect.size.width, 175 / 1.7578125f, 1e-4);
    EXPECT_NEAR(rect.size.height, 87 / 1.7578125f, 1e-4);

    // The state is switched through GL itself, so the view's answer has to follow GL and not just
    // its own earlier calls.
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view.isScissorEnabled());
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view.isScissorEnabled());
}

} // namespace
