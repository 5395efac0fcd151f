/*
 * Keeps one quad per particle slot in main memory and draws the live ones with a single indexed GL
 * call. initWithCapacity must succeed first: it allocates the quads and indices, builds the GL
 * buffers from them and picks the shader. After that, writeParticleQuad fills colours and corners
 * at slot m_particleIdx, uploadQuads copies the quads to the vertex buffer, and draw takes the
 * first m_particleIdx of them. Texture coordinates are written separately, for all slots at once,
 * whenever the texture or the allocation changes. The arrays in memory remain the source from
 * which the GL buffers can be built again.
 */
#include "engine/particles/SGParticleSystemQuad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/gl/BuiltinShaderKey.h"
#include "engine/director/DrawCallCounter.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/QuadBuffers.h"
#include "engine/director/SGDirector.h"
#include "engine/gl/SGGLProgram.h"
#include "engine/base/SGNotificationCenter.h"
#include "engine/gl/SGShaderCache.h"
#include "engine/textures/SGTexture2D.h"
#include "engine/platform/SGGLExtensions.h"

namespace sg {

namespace {

constexpr char kComeToForeground[] = "event_come_to_foreground";
constexpr float kQuadDegreesToRadians = 0.017453292f;

// A colour component in [0, 1] as a byte, truncated; out-of-range values saturate.
GLubyte toByte(float component) {
    const float scaled = component * 255.0f;
    // Written as a negated comparison so that NaN gives 0 too; converting NaN or an out-of-range
    // float to an integer is undefined. Example: 0.5 scales to 127.5 and becomes 127.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<GLubyte>(scaled);
}

}  // namespace

SGParticleSystemQuad::SGParticleSystemQuad() = default;

SGParticleSystemQuad::~SGParticleSystemQuad() {
    std::free(m_quads);
    std::free(m_indices);
    deleteGLBuffers();
    // Only a system whose initWithCapacity once succeeded has registered, and it must leave before
    // its memory goes, or the centre would call a dead object.
    if (m_observing) {
        SGNotificationCenter::sharedNotificationCenter()->removeObserver(this, kComeToForeground);
    }
}

SGParticleSystemQuad* SGParticleSystemQuad::create() {
    auto* system = new SGParticleSystemQuad();
    // The virtual init ends in this class's initWithCapacity, so the arrays, buffers and shader
    // are ready when it returns true.
    if (!system->init()) {
        system->release();
        return nullptr;
    }
    system->autorelease();
    return system;
}

bool SGParticleSystemQuad::initWithCapacity(std::uint32_t count) {
    if (!SGParticleSystem::initWithCapacity(count)) {
        return false;
    }
    // A second call replaces the arrays of the first; both pointers are cleared so that the
    // failure path below and the destructor never free them twice.
    std::free(m_quads);
    std::free(m_indices);
    m_quads = nullptr;
    m_indices = nullptr;
    // calloc may return null for zero elements, which the check below would take for a failed
    // allocation; a capacity of 0 therefore still gets one slot.
    const std::size_t capacity = std::max<std::size_t>(m_allocatedParticles, 1);
    m_quads = static_cast<TexturedQuad*>(std::calloc(capacity, sizeof(TexturedQuad)));
    m_indices = static_cast<GLushort*>(std::calloc(capacity * 6, sizeof(GLushort)));
    if (!m_quads || !m_indices) {
        std::free(m_quads);
        std::free(m_indices);
        m_quads = nullptr;
        m_indices = nullptr;
        return false;
    }
    fillIndices();
    // The zeroed quads need the current texture's coordinates again.
    if (m_texture) {
        setTextureRect(SGRect(0.0f, 0.0f, m_texture->getContentSize().width, m_texture->getContentSize().height));
    }
    buildGLBuffers();
    setShaderProgram(SGShaderCache::sharedShaderCache()->programForKey(BuiltinShaderKey::PositionTextureColor));
    // Registered once even when initWithCapacity runs again, so one notification rebuilds the
    // buffers once.
    if (!m_observing) {
        SGNotificationCenter::sharedNotificationCenter()->addObserver(
            this, static_cast<SGNotificationSelector>(&SGParticleSystemQuad::listenBackToForeground),
            kComeToForeground, nullptr);
        m_observing = true;
    }
    return true;
}

void SGParticleSystemQuad::fillIndices() {
    fillQuadIndices(m_indices, m_allocatedParticles);
}

void SGParticleSystemQuad::describeVertexAttributes() {
    describeQuadVertexAttributes(2);
}

void SGParticleSystemQuad::deleteGLBuffers() {
    deleteQuadBuffers(m_vertexArrayObject, m_buffers);
}

void SGParticleSystemQuad::buildGLBuffers() {
    deleteGLBuffers();
    // Sized by the allocation, not the total: a later raise of the total within it uploads into
    // the same buffers.
    createQuadBuffers(m_vertexArrayObject, m_buffers, m_quads, m_indices, m_allocatedParticles,
                      [this] { describeVertexAttributes(); });
}

void SGParticleSystemQuad::listenBackToForeground(SGObject* /*sender*/) {
    // The quads and indices in memory are untouched, so the rebuilt buffers start from the current
    // particles.
    buildGLBuffers();
}

void SGParticleSystemQuad::setBatchNode(SGNode* batchNode) {
    SGParticleSystem::setBatchNode(batchNode);
}

void SGParticleSystemQuad::setTotalParticles(std::uint32_t total) {
    // At the cap of 16384 particles the four vertices each make 65536, so the highest index is
    // 65535, the last a GLushort can hold.
    total = std::min(total, kSGParticleMaxCount);
    if (total > m_allocatedParticles) {
        auto* particles = static_cast<Particle*>(std::realloc(m_particles, sizeof(Particle) * total));
        if (!particles) {
            return;
        }
        // Each pointer is stored as soon as its realloc succeeds, because the old block may
        // already be freed. If a later step fails, the arrays that grew are merely longer than
        // m_allocatedParticles says, which stays valid.
        m_particles = particles;
        auto* quads = static_cast<TexturedQuad*>(std::realloc(m_quads, sizeof(TexturedQuad) * total));
        if (!quads) {
            return;
        }
        m_quads = quads;
        auto* indices = static_cast<GLushort*>(std::realloc(m_indices, sizeof(GLushort) * 6 * total));
        if (!indices) {
            return;
        }
        m_indices = indices;

        // realloc leaves the added part uninitialised, so all slots are cleared, including those
        // of live particles.
        std::fill_n(m_particles, total, Particle{});
        std::memset(m_quads, 0, sizeof(TexturedQuad) * total);
        std::memset(m_indices, 0, sizeof(GLushort) * 6 * total);
        // Set before the calls below, since fillIndices, setTextureRect and buildGLBuffers all
        // work up to m_allocatedParticles.
        m_allocatedParticles = total;
        m_totalParticles = total;
        fillIndices();
        // The zeroed quads need the current texture's coordinates again.
        if (m_texture) {
            setTextureRect(
                SGRect(0.0f, 0.0f, m_texture->getContentSize().width, m_texture->getContentSize().height));
        }
        buildGLBuffers();
    } else {
        m_totalParticles = total;
    }
    resetSystem();
}

void SGParticleSystemQuad::setTexture(SGTexture2D* texture) {
    if (!texture) {
        SGParticleSystem::setTexture(nullptr);
        return;
    }
    const SGSize size = texture->getContentSize();
    // Compared by GL name, not by pointer: another object with the same name leaves the held
    // texture in place, while the rectangle below still comes from the new argument's size.
    if (!m_texture || m_texture->getName() != texture->getName()) {
        SGParticleSystem::setTexture(texture);
    }
    setTextureRect(SGRect(0.0f, 0.0f, size.width, size.height));
}

void SGParticleSystemQuad::setTextureRect(const SGRect& rect) {
    // The rectangle comes in points but is divided by the texture's size in pixels, so it is
    // scaled first. Example: at scale 2, a rectangle 16 wide at x 0 on a texture 64 pixels wide
    // covers 32 pixels, giving left 0 and right 0.5.
    const float scale = SGDirector::sharedDirector()->getContentScaleFactor();
    const SGRect pixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                        rect.size.height * scale);
    // Without a texture the rectangle is measured against itself, so its width and height each
    // span exactly 1.
    float wide = pixels.size.width;
    float high = pixels.size.height;
    if (m_texture) {
        wide = static_cast<float>(m_texture->getPixelsWide());
        high = static_cast<float>(m_texture->getPixelsHigh());
    }
    // An empty texture or rectangle has no coordinates.
    if (!(wide > 0.0f) || !(high > 0.0f) || !m_quads) {
        return;
    }
    const float left = pixels.origin.x / wide;
    const float right = left + pixels.size.width / wide;
    const float top = pixels.origin.y / high;
    const float bottom = top + pixels.size.height / high;
    // Every allocated quad, so that raising the total later finds the same coordinates.
    for (std::uint32_t i = 0; i < m_allocatedParticles; ++i) {
        // Only the copy in memory changes here; the vertex buffer gets the coordinates at the next
        // uploadQuads or buildGLBuffers.
        TexturedQuad& quad = m_quads[i];
        quad.tl.u = left;
        quad.tl.v = top;
        quad.tr.u = right;
        quad.tr.v = top;
        quad.bl.u = left;
        quad.bl.v = bottom;
        quad.br.u = right;
        quad.br.v = bottom;
    }
}

void SGParticleSystemQuad::writeParticleQuad(Particle* particle, const SGPoint& drawPosition) {
    // No bounds check: m_particleIdx must be below m_allocatedParticles. The texture coordinates
    // in the slot are left as setTextureRect wrote them.
    TexturedQuad& quad = m_quads[m_particleIdx];
    const sgColor4F& c = particle->color;
    // With m_opacityModifyRGB the colour is multiplied by alpha before the conversion to bytes:
    // red 1 at alpha 0.5 is stored as 127.
    const sgColor4B color = m_opacityModifyRGB
                                ? sgColor4B{toByte(c.r * c.a), toByte(c.g * c.a), toByte(c.b * c.a), toByte(c.a)}
                                : sgColor4B{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
    quad.bl.color = color;
    quad.br.color = color;
    quad.tl.color = color;
    quad.tr.color = color;

    const float h = particle->size / 2.0f;
    const float x = drawPosition.x;
    const float y = drawPosition.y;
    if (particle->rotation != 0.0f) {
        const float cr = std::cos(particle->rotation * kQuadDegreesToRadians);
        // The negated angle makes positive rotation clockwise with y pointing up. Example: at 90
        // degrees cr is 0 and sr is -1, so the top right corner (h, h) moves to (h, -h).
        const float sr = std::sin(-particle->rotation * kQuadDegreesToRadians);
        auto corner = [&](QuadVertex& vertex, float dx, float dy) {
            vertex.x = dx * cr - dy * sr + x;
            vertex.y = dx * sr + dy * cr + y;
        };
        corner(quad.bl, -h, -h);
        corner(quad.br, h, -h);
        corner(quad.tr, h, h);
        corner(quad.tl, -h, h);
    } else {
        // Unrotated particles need no sine or cosine; the corners are just the centre plus or
        // minus half the size.
        quad.bl.x = x - h;
        quad.bl.y = y - h;
        quad.br.x = x + h;
        quad.br.y = y - h;
        quad.tl.x = x - h;
        quad.tl.y = y + h;
        quad.tr.x = x + h;
        quad.tr.y = y + h;
    }
}

void SGParticleSystemQuad::uploadQuads() {
    if (m_buffers[0] == 0 || m_totalParticles == 0) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    // Overwrites the start of the existing storage without resizing it, which works because the
    // total never exceeds the allocation the buffer was sized by. Slots past the live particles
    // are copied too, but draw leaves them out.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(TexturedQuad) * m_totalParticles), m_quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SGParticleSystemQuad::draw() {
    if (!m_shaderProgram) {
        return;
    }
    enableServerState(m_glServerState);
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    bindTexture2D(m_texture ? m_texture->getName() : 0);
    blendFunc(m_blendFunc.src, m_blendFunc.dst);

    // Two triangles per quad take six indices, so 3 live particles draw 18. Slots from
    // m_particleIdx on may hold old quads and are not reached.
    const GLsizei count = static_cast<GLsizei>(m_particleIdx * 6);
    if (m_vertexArrayObject != 0) {
        bindVertexArray(m_vertexArrayObject);
        // With an index buffer bound, the null pointer means byte offset 0 in that buffer, not an
        // address.
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        // Unbound again so that later attribute or index buffer changes elsewhere do not alter
        // this system's vertex array.
        bindVertexArray(0);
    } else {
        drawQuadsFromBuffers(m_buffers, count, [this] { describeVertexAttributes(); });
    }
    ++drawCallCounter;
}

} // namespace sg
