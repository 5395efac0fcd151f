#pragma once

// Sources of the built-in shader programs. SGGLProgram puts the precision statement and the
// SG_ uniform declarations in front of each, so they use SG_MVPMatrix without declaring it.
// Positions stay at the vertex stage's high precision: an attribute or a value on the way to
// gl_Position declared at medium precision loses every point past 65,504.

namespace sg {
namespace shaders {

// Position, colour and texture coordinates; shared by three of the programs.
inline constexpr const char kPositionTextureColorVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = SG_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

inline constexpr const char kPositionTextureColorFrag[] = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D SG_Texture0;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(SG_Texture0, v_texCoord);
}
)";

// Texels whose alpha is at most SG_alpha_value are discarded.
inline constexpr const char kPositionTextureColorAlphaTestFrag[] = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D SG_Texture0;
uniform float SG_alpha_value;

void main()
{
    vec4 texColor = texture2D(SG_Texture0, v_texCoord);
    if (texColor.a <= SG_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

inline constexpr const char kPositionColorVert[] = R"(
attribute vec4 a_position;
attribute vec4 a_color;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = SG_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Plain interpolated colour; also the fragment half of the uniform-colour program.
inline constexpr const char kPositionColorFrag[] = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Position and texture coordinates; shared by the texture and texture-times-colour programs.
inline constexpr const char kPositionTextureVert[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif

void main()
{
    gl_Position = SG_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

inline constexpr const char kPositionTextureFrag[] = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec2 v_texCoord;
uniform sampler2D SG_Texture0;

void main()
{
    gl_FragColor = texture2D(SG_Texture0, v_texCoord);
}
)";

inline constexpr const char kPositionTextureUColorFrag[] = R"(
#ifdef GL_ES
precision lowp float;
#endif

uniform vec4 u_color;
varying vec2 v_texCoord;
uniform sampler2D SG_Texture0;

void main()
{
    gl_FragColor = texture2D(SG_Texture0, v_texCoord) * u_color;
}
)";

// Colour from the vertex, alpha scaled by the texture's alpha (A8 glyph textures).
inline constexpr const char kPositionTextureA8ColorFrag[] = R"(
#ifdef GL_ES
precision lowp float;
#endif

varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D SG_Texture0;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(SG_Texture0, v_texCoord).a);
}
)";

inline constexpr const char kPositionUColorVert[] = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif

void main()
{
    gl_Position = SG_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Premultiplied colour, cut to the unit circle of the texture coordinates.
inline constexpr const char kPositionLengthTextureColorVert[] = R"(
#ifdef GL_ES
attribute highp vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;

varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = SG_MVPMatrix * a_position;
}
)";

inline constexpr const char kPositionLengthTextureColorFrag[] = R"(
#ifdef GL_ES
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
#else
varying vec4 v_color;
varying vec2 v_texcoord;
#endif

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

}  // namespace shaders
}  // namespace sg
