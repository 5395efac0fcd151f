#include "player/screens/KXPGameFieldCamera.h"

#include <cmath>
#include <utility>

#include <box2d/box2d.h>

#include "description/models/screens/KXModelScreenScene.h"
#include "engine/director/SGDirector.h"
#include "player/gameplay/KXPGameplaySettings.h"
#include "player/objects/KXPObject.h"
#include "player/objects/KXPInputController.h"
#include "player/services/KXAdController.h"

namespace {

constexpr float kCameraDegreesToRadians = 0.017453292f;
constexpr float kMetresPerPoint = 0.05f;
// How far the frame reaches below its rectangle while no banner covers the bottom of the screen.
constexpr float kNoBannerExtension = -40.0f;
// The margin around the frame inside which a fixture still counts as in view.
constexpr float kViewMargin = 10.0f;

// Edge indexes of the world's edge settings.
constexpr int kEdgeTop = 0;
constexpr int kEdgeRight = 1;
constexpr int kEdgeBottom = 2;
constexpr int kEdgeLeft = 3;
constexpr int kEdgeBlocking = 1;
constexpr int kEdgeDeadly = 2;

KXPGameFieldCamera::BannerVisibleTest g_bannerVisible = nullptr;

KXPGameFieldCamera::CharacterHandlers& characterHandlers()
{
    static KXPGameFieldCamera::CharacterHandlers handlers;
    return handlers;
}

void killCharacters()
{
    if (characterHandlers().kill) {
        characterHandlers().kill();
        return;
    }
    KXPInputController::shared()->killCharacters();
}

void pushCharacters(const sg::SGPoint& offset)
{
    if (characterHandlers().push) {
        characterHandlers().push(offset);
        return;
    }
    KXPInputController::shared()->pushCharacters(offset);
}

} // namespace

KXPGameFieldCamera::KXPGameFieldCamera() : m_gameplay(KXPGameplaySettings::shared())
{
    // Runtime objects measure their depth against the camera layer.
    KXPObject::setCameraLayerTest(&KXPGameFieldCamera::isCamera);
}

KXPGameFieldCamera::~KXPGameFieldCamera() = default;

KXPGameFieldCamera* KXPGameFieldCamera::create()
{
    auto* camera = new KXPGameFieldCamera();
    if (!camera->init()) {
        camera->release();
        return nullptr;
    }
    camera->autorelease();
    return camera;
}

void KXPGameFieldCamera::setModel(const std::shared_ptr<KXModelScreenScene>& model)
{
    m_model = model;
    resetFrame();
}

void KXPGameFieldCamera::resetFrame()
{
    if (!m_model) {
        return;
    }
    // Fractions of the design area, which sits centred in a window of another shape: the spare room
    // round it only shows more of the world, so the edges (a deadly bottom above all) lie at the same
    // place in the world at every window shape.
    const sg::SGRect& fraction = m_model->objectFrameRect();
    sg::SGDirector* director = sg::SGDirector::sharedDirector();
    const sg::SGSize window = director->getWinSize();
    const sg::SGPoint spare = director->getDesignOriginOffset();
    const sg::SGSize design(window.width - 2.0f * spare.x, window.height - 2.0f * spare.y);
    m_frameRect = sg::SGRect(spare.x + fraction.origin.x * design.width, spare.y + fraction.origin.y * design.height,
                             fraction.size.width * design.width, fraction.size.height * design.height);
    m_lastMove = sg::SGPoint();
    m_target = sg::SGPoint();
}

void KXPGameFieldCamera::setTarget(const sg::SGPoint& point)
{
    if (point.x == 0.0f && point.y == 0.0f) {
        return;
    }
    m_target = point;
}

void KXPGameFieldCamera::update(float dt)
{
    const sg::SGPoint start = getPosition();
    const float angle = m_gameplay->gameplayAngleDirection() * kCameraDegreesToRadians;
    const sg::SGPoint direction(std::cos(angle), std::sin(-angle));
    const float speed = m_gameplay->currentGameSpeed();
    setPosition(sg::SGPoint(start.x - speed * direction.x * dt * 60.0f, start.y - speed * direction.y * dt * 60.0f));

    // Without a world there is no frame to keep the target in: the field only scrolls.
    if (!m_model) {
        m_lastMove = start - getPosition();
        return;
    }
    const bool banner = g_bannerVisible ? g_bannerVisible() : KXAdController::shared()->isBannerVisible();
    const float extension = banner ? 0.0f : kNoBannerExtension;
    const sg::SGPoint p = getPosition();
    const sg::SGPoint origin = sg::SGDirector::sharedDirector()->getDesignOriginOffset();
    const sg::SGRect frame(m_frameRect.origin.x - p.x - origin.x, m_frameRect.origin.y - p.y - origin.y + extension,
                           m_frameRect.size.width, m_frameRect.size.height - extension);

    sg::SGPoint clamped = m_target;
    if (clamped.x > frame.getMaxX()) {
        clamped.x = frame.getMaxX();
    }
    if (clamped.x < frame.getMinX()) {
        clamped.x = frame.getMinX();
    }
    if (clamped.y > frame.getMaxY()) {
        clamped.y = frame.getMaxY();
    }
    if (clamped.y < frame.getMinY()) {
        clamped.y = frame.getMinY();
    }
    sg::SGPoint excess = m_target - clamped;
    sg::SGPoint push;

    // Bottom, right, top, left: a deadly side clears the excess, so the later sides see none.
    struct Side {
        int edge;
        bool vertical;
        bool positive;
    };
    static constexpr Side kSides[] = {
        {kEdgeBottom, true, false},
        {kEdgeRight, false, true},
        {kEdgeTop, true, true},
        {kEdgeLeft, false, false},
    };
    for (const Side& side : kSides) {
        float& component = side.vertical ? excess.y : excess.x;
        if (side.positive ? !(component > 0.0f) : !(component < 0.0f)) {
            continue;
        }
        const int state = m_model->objectFrameState(static_cast<std::size_t>(side.edge));
        if (state == kEdgeBlocking) {
            (side.vertical ? push.y : push.x) -= component;
            component = 0.0f;
        } else if (state == kEdgeDeadly) {
            killCharacters();
            excess = sg::SGPoint();
        }
    }

    if (std::sqrt(push.x * push.x + push.y * push.y) > 0.0f) {
        pushCharacters(push);
    }
    if (m_model->alignCameraBorders()) {
        excess = excess.rotateByAngle(sg::SGPoint(), -angle);
    }
    setPosition(sg::SGPoint(p.x - excess.x * m_followFactor, p.y - excess.y * m_followFactor));
    m_lastMove = start - getPosition();
}

bool KXPGameFieldCamera::isFixtureInView(const b2Fixture* fixture) const
{
    // A fixture of a disabled body has no box.
    if (!fixture || !fixture->GetBody() || !fixture->GetBody()->IsEnabled()) {
        return false;
    }
    const sg::SGPoint p = getPosition();
    const float left = m_frameRect.origin.x - p.x - kViewMargin;
    const float bottom = m_frameRect.origin.y - p.y - kViewMargin;
    const float width = m_frameRect.size.width + 2.0f * kViewMargin;
    const float height = m_frameRect.size.height + 2.0f * kViewMargin;
    const b2AABB& box = fixture->GetAABB(0);
    return box.lowerBound.x >= left * kMetresPerPoint && box.lowerBound.y >= bottom * kMetresPerPoint &&
           box.upperBound.x <= (left + width) * kMetresPerPoint && box.upperBound.y <= (bottom + height) * kMetresPerPoint;
}

void KXPGameFieldCamera::setBannerVisibleTest(BannerVisibleTest test)
{
    g_bannerVisible = test;
}

void KXPGameFieldCamera::setCharacterHandlers(CharacterHandlers handlers)
{
    characterHandlers() = std::move(handlers);
}

bool KXPGameFieldCamera::isCamera(const sg::SGNode* node)
{
    return dynamic_cast<const KXPGameFieldCamera*>(node) != nullptr;
}
