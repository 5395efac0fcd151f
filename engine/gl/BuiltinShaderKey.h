/*
 * Gives the shader cache's keys one shared spelling; GLESDebugDraw, for example, asks for its
 * program with PositionUColor. A key's text can differ from its constant's name, as
 * PositionTextureUColor stands for "ShaderPositionTexture_uColor", so take the constant instead of
 * retyping the text.
 */
#pragma once

namespace sg {

// Keys of the eight built-in shader programs in the shader cache.
struct BuiltinShaderKey {
    static constexpr const char PositionTextureColor[] = "ShaderPositionTextureColor";
    static constexpr const char PositionTextureColorAlphaTest[] =
        "ShaderPositionTextureColorAlphaTest";
    static constexpr const char PositionColor[] = "ShaderPositionColor";
    static constexpr const char PositionTexture[] = "ShaderPositionTexture";
    static constexpr const char PositionTextureUColor[] = "ShaderPositionTexture_uColor";
    static constexpr const char PositionTextureA8Color[] = "ShaderPositionTextureA8Color";
    static constexpr const char PositionUColor[] = "ShaderPosition_uColor";
    static constexpr const char PositionLengthTextureColor[] = "ShaderPositionLengthTextureColor";
};

}  // namespace sg
