/*
 * Computes a waving ribbon on the CPU and hands it to a textured strip for drawing. The
 * constructor loads the texture and picks a starting phase; update then moves that phase, and draw
 * rebuilds the vertex arrays from it before submitting them. The geometry therefore depends only
 * on the phase and the model's current values, not on the previous frame's vertices.
 */
#include "player/objects/KXPObjectAssetFlag.h"

#include <cstdlib>

#include "description/models/objects/KXModelObjectFlag.h"
#include "player/objects/KXPEffectPosition.h"
#include "player/objects/KXPGradientNoise.h"

KXPObjectAssetFlag::KXPObjectAssetFlag(const std::shared_ptr<KXBaseModelObject>& model)
    : KXPObjectAsset(model)
{
    setType(KXPObjectTypeVisualAsset);
    setCollisionKind(kNoCollision);
    setLinearMovement(true);
    const KXModelObjectFlag* source = flag();
    m_strip.load(source ? source->texture() : nullptr, "/fx/flagMap.png");
    // Where rand() spans 31 bits, the start lies between -1 and 1, so flags of one model need not
    // wave in step.
    m_phase = static_cast<float>(static_cast<double>(std::rand()) / 2147483648.0 * 2.0 - 1.0);
}

KXPObjectAssetFlag::~KXPObjectAssetFlag() = default;

KXPObjectAssetFlag* KXPObjectAssetFlag::create(const std::shared_ptr<KXBaseModelObject>& model)
{
    auto* object = new KXPObjectAssetFlag(model);
    object->autorelease();
    return object;
}

void KXPObjectAssetFlag::registerAssetClass()
{
    KXPObjectAsset::registerAssetClass(KXModelObjectFlag::staticType(),
                                       [](const std::shared_ptr<KXBaseModelObject>& model) -> KXPObjectAsset* {
                                           return create(model);
                                       });
}

const KXModelObjectFlag* KXPObjectAssetFlag::flag() const
{
    return dynamic_cast<const KXModelObjectFlag*>(m_model.get());
}

void KXPObjectAssetFlag::update(float dt)
{
    KXPObjectAsset::update(dt);
    const KXModelObjectFlag* source = flag();
    const double speed = source ? source->speed() : 0.0;
    // With dt 0.5 and speed 100 the phase drops by 0.05; buildStrip multiplies it by 10, moving
    // the wave by half the flag's length.
    m_phase = static_cast<float>(m_phase - static_cast<double>(dt) * 0.001 * speed);
}

void KXPObjectAssetFlag::buildStrip()
{
    const KXModelObjectFlag* source = flag();
    if (!source) {
        return;
    }
    const double waveLength = source->waveLength();
    const float waveHeight = source->waveHeight();
    const float startWidth = source->startWidth();
    const float endWidth = source->endWidth();
    const float length = source->length();
    for (int i = 0; i < kColumns; ++i) {
        // Runs from 0 to 19/20, so the last column stands at 95% of the length.
        const float d = static_cast<float>(i) / kColumns;
        const double n = gradientNoise(waveLength / 50.0 * (d + static_cast<double>(m_phase) * 10.0));
        const float h = static_cast<float>(n * waveHeight);
        const float w = (1.0f - d) * startWidth + d * endWidth;
        const float x = d * length;
        const std::size_t at = static_cast<std::size_t>(4 * i);
        m_vertices[at] = x;
        // The wave offset is scaled by d, which pins the first column; w is a half width. With d
        // 0.5, h 8 and widths 20 and 10, w is 15 and the edges lie at 19 and -11.
        m_vertices[at + 1] = d * h + w;
        m_vertices[at + 2] = x;
        m_vertices[at + 3] = d * h - w;
        m_texCoords[at] = d;
        m_texCoords[at + 1] = 0.0f;
        m_texCoords[at + 2] = d;
        m_texCoords[at + 3] = 1.0f;
    }
}

float KXPObjectAssetFlag::drawAlpha() const
{
    const KXModelObjectFlag* source = flag();
    return (source ? source->opacity(0, 0.0f) : 0.0f) * opacityFactor();
}

void KXPObjectAssetFlag::draw()
{
    if (!m_strip.ready() || !flag()) {
        return;
    }
    buildStrip();
    m_strip.draw(m_vertices.data(), m_texCoords.data(), kVertices, drawAlpha());
}

sg::SGRect KXPObjectAssetFlag::boundingBox()
{
    const sg::SGPoint position = effectWorldLayerPosition(*this);
    // The box has a fixed size, whatever length and widths the model gives.
    return sg::SGRect(position.x - 50.0f, position.y - 50.0f, 100.0f, 100.0f);
}
