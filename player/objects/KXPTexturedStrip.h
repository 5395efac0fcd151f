#pragma once

#include <memory>
#include <string>

class KXModelSpriteContainer;

namespace sg {
class SGGLProgram;
class SGTexture2D;
} // namespace sg

// The GL side of an effect drawn as one textured triangle strip tinted by "u_color": the
// position-texture-colour program and a texture held (retained) for the strip's lifetime. Main
// thread only.
class KXPTexturedStrip {
public:
    KXPTexturedStrip() = default;
    ~KXPTexturedStrip();
    KXPTexturedStrip(const KXPTexturedStrip&) = delete;
    KXPTexturedStrip& operator=(const KXPTexturedStrip&) = delete;

    // With a GL context only: the program, and the first sprite of the container as the texture, else
    // the image at defaultMap under the data path. Without a context nothing is loaded.
    void load(const std::shared_ptr<KXModelSpriteContainer>& container, const std::string& defaultMap);

    // True once both the program and the texture are there.
    bool ready() const { return m_texture != nullptr && m_program != nullptr; }
    sg::SGTexture2D* texture() const { return m_texture; }

    // One strip of vertexCount vertices from client memory (two floats per vertex in each array), every
    // component of "u_color" set to alpha. Nothing unless ready.
    void draw(const float* vertices, const float* texCoords, int vertexCount, float alpha) const;

private:
    sg::SGTexture2D* m_texture = nullptr;
    sg::SGGLProgram* m_program = nullptr;
    int m_colorLocation = -1;
};
