/*
 * Places a loading bar by its model's curves and paints it directly with drawing primitives,
 * without a sprite. update() and draw() set the node's transform and its children's opacity;
 * visit() then paints the outline and the filled part around the node's position. Rotation, scale
 * and opacity from the curves do not alter the painted bar, which has a fixed size and colour. The
 * fill is read from the shared interface values at every visit, so no progress is stored here.
 */
#include "player/objects/KXPObjectLoadingBar.h"

#include "description/models/objects/KXModelObjectLoadingBar.h"
#include "engine/base/SGArray.h"
#include "engine/base/SGTypes.h"
#include "engine/gl/QuadDrawMerger.h"
#include "engine/gl/SGDrawingPrimitives.h"
#include "engine/nodes/SGRGBAProtocol.h"
#include "player/objects/KXPInterfaceValues.h"
#include "player/objects/KXPOpacity.h"

KXPObjectLoadingBar::KXPObjectLoadingBar(const std::shared_ptr<KXModelObjectLoadingBar>& model)
    : m_model(model)
{
}

KXPObjectLoadingBar::~KXPObjectLoadingBar()
{
    m_model.reset();
}

KXPObjectLoadingBar* KXPObjectLoadingBar::create(const std::shared_ptr<KXModelObjectLoadingBar>& model)
{
    if (!model) {
        return nullptr;
    }
    auto* bar = new KXPObjectLoadingBar(model);
    bar->autorelease();
    bar->setPosition(model->position(0, 0.0f));
    bar->setRotation(model->rotation(0, 0.0f));
    const sg::SGPoint scale = model->scale(0, 0.0f);
    bar->setScaleX(scale.x);
    bar->setScaleY(scale.y);
    // Not an owning pointer; the bar's m_model keeps the model alive behind it.
    bar->setUserData(model.get());
    bar->setContentSize(model->defaultSize(0.0f));
    return bar;
}

void KXPObjectLoadingBar::update(float dt)
{
    if (!m_model) {
        return;
    }
    m_clock += dt;
    setRotation(m_model->rotation(m_animationState, m_clock));
    const sg::SGPoint scale = m_model->scale(m_animationState, m_clock);
    setScaleX(scale.x);
    setScaleY(scale.y);
    setPosition(m_model->position(m_animationState, m_clock));
    const std::uint8_t opacity = kxpOpacityByte(m_model->opacity(m_animationState, m_clock));
    for (unsigned int i = 0; i < getChildrenCount(); ++i) {
        if (auto* rgba = dynamic_cast<sg::SGRGBAProtocol*>(m_children->objectAtIndex(i))) {
            rgba->setOpacity(opacity);
        }
    }
}

void KXPObjectLoadingBar::draw()
{
    // With a step of 0 the clock stands still, so drawing reapplies the curves without making the
    // animation run faster.
    update(0.0f);
}

void KXPObjectLoadingBar::visit()
{
    sg::SGNode::visit();
    if (!isVisible()) {
        return;
    }
    // The bar is drawn in the parent's coordinates, after what the visit left pending.
    sg::flushMergedQuads();
    // Read after the base visit, because draw() may have moved the node.
    const sg::SGPoint p = getPosition();
    const float ratio = fillRatio();
    sg::setDrawColor(0.75f, 0.75f, 0.75f, 0.75f);
    sg::drawRect(sg::SGPoint(p.x - kHalfWidth, p.y - kHalfHeight), sg::SGPoint(p.x + kHalfWidth, p.y + kHalfHeight));
    // Grows from the left edge: at x 500 and a ratio of 0.25 the fill runs from 300 to 400, and at
    // 1 it reaches the outline's right edge at 700.
    sg::drawSolidRect(sg::SGPoint(p.x - kHalfWidth, p.y - kHalfHeight),
                      sg::SGPoint(p.x - kHalfWidth + 2.0f * kHalfWidth * ratio, p.y + kHalfHeight),
                      sg::sgColor4F{0.75f, 0.75f, 0.75f, 0.75f});
}

void KXPObjectLoadingBar::restartAnimation()
{
    // The node keeps its old placement until the next update() or draw() reads the curves at time
    // 0.
    m_clock = 0.0f;
}

void KXPObjectLoadingBar::setAnimationState(int state)
{
    m_animationState = state;
}

float KXPObjectLoadingBar::fillRatio()
{
    // A progress of 37 gives 0.37. Nothing is clamped here, so the fill stays within the outline
    // only for a progress of 0 to 100.
    return static_cast<float>(KXPInterfaceValues::shared()->loadingProgress()) / 100.0f;
}
