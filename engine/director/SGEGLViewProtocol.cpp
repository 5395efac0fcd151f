/*
 * Maps a design resolution onto the frame and turns platform touches into engine touches through
 * the same mapping. setDesignResolutionSize works out the two scales and the viewport rectangle;
 * the viewport, scissor and touch code then converts with these, so its results are in design
 * units only as of the last call. A touch takes a slot when it begins, is found again by its
 * platform id when it moves, and gives the slot back when it ends or is cancelled. Each batch of
 * touches reaches the delegate as one set.
 */
#include "engine/director/SGEGLViewProtocol.h"

#include <cmath>
#include <cstring>

#include <GLES2/gl2.h>

#include "engine/director/EGLTouchDelegate.h"
#include "engine/base/SGDictionary.h"
#include "engine/director/SGDirector.h"
#include "engine/base/SGInteger.h"
#include "engine/base/SGSet.h"
#include "engine/input/SGTouch.h"

namespace sg {

namespace {

constexpr int kTouchSlotCount = 5;
constexpr std::size_t kViewNameLength = 50;

// Touches that are down, for the one view of the process: platform id -> slot number, the slots'
// touches (one reference each) and the mask of used slots.
struct TouchSlots {
    SGDictionary* idTable = new SGDictionary();
    SGTouch* touches[kTouchSlotCount] = {};
    // Bit n is set while slot n is taken. The mask, the touches array and the id table change
    // together when a touch begins or ends.
    unsigned int usedMask = 0;

    TouchSlots() = default;
    TouchSlots(const TouchSlots&) = delete;
    TouchSlots& operator=(const TouchSlots&) = delete;
    ~TouchSlots() {
        for (SGTouch*& touch : touches) {
            if (touch != nullptr) {
                touch->release();
                touch = nullptr;
            }
        }
        idTable->release();
    }

    // Lowest free slot, or -1 when all are in use.
    int freeSlot() const {
        for (int slot = 0; slot < kTouchSlotCount; ++slot) {
            // With slots 0 and 2 in use the mask is binary 101, so slot 1 is returned.
            if ((usedMask & (1u << slot)) == 0) {
                return slot;
            }
        }
        return -1;
    }

    // Slot recorded for a platform id, or -1 when the id is not down.
    int slotOf(std::int32_t id) const {
        SGObject* boxed = idTable->objectForKey(static_cast<int64_t>(id));
        return boxed != nullptr ? static_cast<SGInteger*>(boxed)->getValue() : -1;
    }

    // Touch held in a slot found by slotOf, or null.
    SGTouch* touchIn(int slot) const {
        // Only the upper bound is tested, so callers must rule out the -1 of slotOf first.
        return slot < kTouchSlotCount ? touches[slot] : nullptr;
    }
};

// Gives the touch its slot and the platform location in points of the view port.
void placeTouch(SGTouch* touch, int slot, float x, float y, const SGRect& viewPort, float scaleX, float scaleY) {
    // With a viewport origin of x = 100 and a scale of 2, a touch at pixel 300 lands at (300 -
    // 100) / 2 = 100. The y axis still runs down from the top; nothing is flipped here.
    touch->setTouchInfo(slot, (x - viewPort.origin.x) / scaleX, (y - viewPort.origin.y) / scaleY);
}

TouchSlots& touchSlots() {
    static TouchSlots slots;
    return slots;
}

} // namespace

SGEGLViewProtocol::SGEGLViewProtocol()
    : m_delegate(nullptr), m_scaleX(1.0f), m_scaleY(1.0f), m_resolutionPolicy(kScreenFitUnset) {}

SGEGLViewProtocol::~SGEGLViewProtocol() = default;

const SGSize& SGEGLViewProtocol::getFrameSize() const {
    return m_screenSize;
}

void SGEGLViewProtocol::setFrameSize(float width, float height) {
    // The scales and the viewport rectangle keep their old values until setDesignResolutionSize is
    // called again.
    m_screenSize = SGSize(width, height);
    m_designResolutionSize = SGSize(width, height);
}

bool SGEGLViewProtocol::isFrameEmpty() const {
    // Written as a negated test so that a NaN side also counts as empty.
    return !(m_screenSize.width > 0.0f && m_screenSize.height > 0.0f);
}

SGSize SGEGLViewProtocol::getVisibleSize() const {
    if (m_resolutionPolicy == kScreenFitCover && !isFrameEmpty()) {
        return SGSize(m_screenSize.width / m_scaleX, m_screenSize.height / m_scaleY);
    }
    return m_designResolutionSize;
}

SGPoint SGEGLViewProtocol::getVisibleOrigin() const {
    if (m_resolutionPolicy == kScreenFitCover && !isFrameEmpty()) {
        const SGSize visible = getVisibleSize();
        // Half of what cover cuts off on each axis. For a 400 x 300 design on a 1000 x 600 frame
        // the scale is 2.5, the visible size 400 x 240 and the origin (0, 30).
        return SGPoint((m_designResolutionSize.width - visible.width) * 0.5f,
                       (m_designResolutionSize.height - visible.height) * 0.5f);
    }
    return SGPoint();
}

void SGEGLViewProtocol::setDesignResolutionSize(float width, float height,
                                                ScreenFitPolicy policy) {
    // Returns before the divisions below, leaving the previous mapping and the director untouched.
    if (width == 0.0f || height == 0.0f) {
        return;
    }

    m_designResolutionSize = SGSize(width, height);
    m_scaleX = m_screenSize.width / width;
    m_scaleY = m_screenSize.height / height;
    SGPoint originOffset;
    // A frame with no pixels on a side (a window of no size) has no scale to fit by: the design area
    // stands as asked at scale 1 from the frame's corner, and shows all of it, until the design
    // resolution is set again for a frame of real size.
    const bool emptyFrame = isFrameEmpty();
    if (emptyFrame) {
        m_scaleX = m_scaleY = 1.0f;
    }

    // An empty frame takes the default branch, because the policies would overwrite the scale of 1
    // and the fixed ones would derive a side from the empty frame.
    switch (emptyFrame ? kScreenFitUnset : policy) {
    case kScreenFitCover:
        // The larger scale fills the frame and lets one axis overflow: 400 x 300 on 1000 x 600
        // gives scales 2.5 and 2, so 2.5 is used and the viewport is 1000 x 750 with its origin at
        // y = -75.
        m_scaleX = m_scaleY = std::fmax(m_scaleX, m_scaleY);
        break;
    case kScreenFitFit:
        // The smaller scale keeps the whole design inside the frame: in the same case 2 is used,
        // and the 800 x 600 viewport leaves a 100 pixel bar on the left and right.
        m_scaleX = m_scaleY = std::fmin(m_scaleX, m_scaleY);
        break;
    case kScreenFitFixedHeight:
        m_scaleX = m_scaleY;
        // The width follows from the frame: 400 x 300 on 1000 x 600 has scale 2, so the width
        // becomes 500 and the requested area starts 50 units in. Rounding up means that the
        // viewport can reach slightly past the frame but does not fall short of it.
        m_designResolutionSize.width = std::ceil(m_screenSize.width / m_scaleY);
        originOffset.x = (m_designResolutionSize.width - width) * 0.5f;
        break;
    case kScreenFitFixedWidth:
        m_scaleY = m_scaleX;
        m_designResolutionSize.height = std::ceil(m_screenSize.height / m_scaleX);
        // Negative when the frame shows less height than requested: at scale 2.5 a 600 pixel frame
        // gives 240 units, so a requested 300 yields an offset of -30.
        originOffset.y = (m_designResolutionSize.height - height) * 0.5f;
        break;
    default:
        break;
    }

    const float viewPortW = m_designResolutionSize.width * m_scaleX;
    const float viewPortH = m_designResolutionSize.height * m_scaleY;
    if (emptyFrame) {
        m_viewPortRect.setRect(0.0f, 0.0f, viewPortW, viewPortH);
    } else {
        m_viewPortRect.setRect((m_screenSize.width - viewPortW) * 0.5f,
                               (m_screenSize.height - viewPortH) * 0.5f, viewPortW, viewPortH);
    }

    // The requested policy is stored even for an empty frame, which is why the visible size and
    // origin test the frame as well as the policy.
    m_resolutionPolicy = policy;

    SGDirector* director = SGDirector::sharedDirector();
    // The window size must be in place before setGLDefaultValues, which sets up the projection and
    // viewport from it.
    director->setWinSize(m_designResolutionSize);
    director->setDesignOriginOffset(originOffset);
    director->createStatisticsLabels();
    director->setGLDefaultValues();
}

const SGSize& SGEGLViewProtocol::getDesignResolutionSize() const {
    return m_designResolutionSize;
}

void SGEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* delegate) {
    m_delegate = delegate;
}

void SGEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    // The casts drop fractions of a pixel. With a viewport origin of 100 and a scale of 2, x = 10
    // becomes pixel 120.
    glViewport(static_cast<GLint>(x * m_scaleX + m_viewPortRect.origin.x),
               static_cast<GLint>(y * m_scaleY + m_viewPortRect.origin.y),
               static_cast<GLsizei>(w * m_scaleX), static_cast<GLsizei>(h * m_scaleY));
}

void SGEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    glScissor(static_cast<GLint>(x * m_scaleX + m_viewPortRect.origin.x),
              static_cast<GLint>(y * m_scaleY + m_viewPortRect.origin.y),
              static_cast<GLsizei>(w * m_scaleX), static_cast<GLsizei>(h * m_scaleY));
}

bool SGEGLViewProtocol::isScissorEnabled() {
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

SGRect SGEGLViewProtocol::getScissorRect() {
    GLfloat box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_SCISSOR_BOX, box);
    // Reverses the mapping of setScissorInPoints, but from whole pixels, so a box set at
    // fractional pixels does not come back exactly.
    return SGRect((box[0] - m_viewPortRect.origin.x) / m_scaleX,
                  (box[1] - m_viewPortRect.origin.y) / m_scaleY, box[2] / m_scaleX,
                  box[3] / m_scaleY);
}

void SGEGLViewProtocol::setViewName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    // The bounded length also means that a name of 50 or more characters is not read beyond the
    // fiftieth.
    m_viewName.assign(name, strnlen(name, kViewNameLength));
}

void SGEGLViewProtocol::handleTouchesBegin(int count, const std::int32_t* ids, const float* xs,
                                           const float* ys) {
    TouchSlots& slots = touchSlots();
    SGSet* set = new SGSet();
    for (int i = 0; i < count; ++i) {
        // Taking a second slot for the same id would overwrite its table entry and leave the first
        // slot occupied with no id leading to it.
        if (slots.slotOf(ids[i]) >= 0) {
            continue;
        }
        const int slot = slots.freeSlot();
        if (slot < 0) {
            // The id is not recorded, so its later moves and its end are skipped too, even if a
            // slot becomes free meanwhile.
            continue;
        }
        slots.usedMask |= 1u << slot;
        SGTouch* touch = new SGTouch();
        // The reference from new belongs to the slot and is given up in endOrCancelTouches, or in
        // the destructor for touches still down.
        slots.touches[slot] = touch;
        placeTouch(touch, slot, xs[i], ys[i], m_viewPortRect, m_scaleX, m_scaleY);
        SGInteger* boxed = new SGInteger(slot);
        slots.idTable->setObject(boxed, static_cast<int64_t>(ids[i]));
        boxed->release();
        set->addObject(touch);
    }
    if (set->count() > 0 && m_delegate != nullptr) {
        m_delegate->touchesBegan(set, nullptr);
    }
    set->release();
}

void SGEGLViewProtocol::handleTouchesMove(int count, const std::int32_t* ids, const float* xs,
                                          const float* ys) {
    TouchSlots& slots = touchSlots();
    SGSet* set = new SGSet();
    for (int i = 0; i < count; ++i) {
        const int slot = slots.slotOf(ids[i]);
        if (slot < 0) {
            continue;
        }
        SGTouch* touch = slots.touchIn(slot);
        if (touch == nullptr) {
            set->release();
            return;
        }
        // Updates the same touch object that was delivered at the beginning, so a receiver can
        // recognise a touch by its pointer or its slot number.
        placeTouch(touch, slot, xs[i], ys[i], m_viewPortRect, m_scaleX, m_scaleY);
        set->addObject(touch);
    }
    if (set->count() > 0 && m_delegate != nullptr) {
        m_delegate->touchesMoved(set, nullptr);
    }
    set->release();
}

void SGEGLViewProtocol::endOrCancelTouches(int count, const std::int32_t* ids, const float* xs,
                                           const float* ys, bool cancelled) {
    TouchSlots& slots = touchSlots();
    SGSet* set = new SGSet();
    for (int i = 0; i < count; ++i) {
        const int slot = slots.slotOf(ids[i]);
        if (slot < 0) {
            continue;
        }
        SGTouch* touch = slots.touchIn(slot);
        if (touch == nullptr) {
            break;
        }
        placeTouch(touch, slot, xs[i], ys[i], m_viewPortRect, m_scaleX, m_scaleY);
        // The set must hold the touch before the slot's reference is released below, so that it
        // stays alive until the delegate has seen it.
        set->addObject(touch);
        slots.touches[slot] = nullptr;
        touch->release();
        // Slots are free before the delegate is called, and the lowest one is reused first: if
        // slots 0 and 1 are in use and 0 ends, the next touch gets 0 again.
        slots.usedMask &= ~(1u << slot);
        // With the entry gone, a repeat of the id later in the same batch is skipped.
        slots.idTable->removeObjectForKey(static_cast<int64_t>(ids[i]));
    }
    // Unlike begin and move, this does not check the count, so the delegate can receive an empty
    // set when none of the ids was down.
    if (m_delegate != nullptr) {
        if (cancelled) {
            m_delegate->touchesCancelled(set, nullptr);
        } else {
            m_delegate->touchesEnded(set, nullptr);
        }
    }
    set->release();
}

void SGEGLViewProtocol::handleTouchesEnd(int count, const std::int32_t* ids, const float* xs,
                                         const float* ys) {
    endOrCancelTouches(count, ids, xs, ys, false);
}

void SGEGLViewProtocol::handleTouchesCancel(int count, const std::int32_t* ids, const float* xs,
                                            const float* ys) {
    endOrCancelTouches(count, ids, xs, ys, true);
}

} // namespace sg
