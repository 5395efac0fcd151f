#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/math/SGPoint.h"
#include "player/objects/KXPObjectAsset.h"

class KXModelObjectMirror;

namespace sg {
class SGGLProgram;
class SGRenderTexture;
} // namespace sg

// A water mirror: the game scene draws itself once more per frame into the mirror's offscreen
// texture (beginCapture / endCapture around that drawing), looking at the strip of world beyond the
// mirror, and the mirror shows that texture upside down at its own place through the data folder's
// "/shaders/WaterReflection.fsh", tinted with the model's "Color" / 255 ("u_shadeColor"). The texture
// is "Scale" x 100 points (state 0, time 0), clamped to 1..4096 per axis; a "Scale" that is not
// positive on both axes (or not finite) gives no capture and no reflection. A missing or empty
// shader, or one that does not build, leaves the reflection untinted. Texture and program are made
// by the first capture. No components, no update. Main thread only.
class KXPObjectAssetMirror : public KXPObjectAsset {
public:
    static constexpr int kMaxTextureSide = 4096;
    static constexpr const char* kShaderFile = "/shaders/WaterReflection.fsh";

    // What one capture does, in plain numbers: the texture size, the view's design-origin shift
    // taken back out of the projection, and the model-view steps applied after the texture begins
    // (translate by centre, rotate by rotation degrees about z, translate by -centre, translate by
    // shift).
    struct CapturePlan {
        bool enabled = false;
        int width = 0;
        int height = 0;
        sg::SGPoint designShift;
        sg::SGPoint centre;
        float rotation = 0.0f;
        sg::SGPoint shift;
    };

    explicit KXPObjectAssetMirror(const std::shared_ptr<KXBaseModelObject>& model);
    // Leaves the mirror list of the running scene's game layer, releases the render texture.
    ~KXPObjectAssetMirror() override;

    // Autoreleased.
    static KXPObjectAssetMirror* create(const std::shared_ptr<KXBaseModelObject>& model);
    // Registers the maker of mirror models with the asset factory.
    static void registerAssetClass();
    // Called with every mirror as it is destroyed (the game scene forgets it); empty for none.
    static void setGoneHook(std::function<void(KXPObject*)> hook);
    static bool hasGoneHook();
    static const std::function<void(KXPObject*)>& goneHook();

    // Texture side in points for a scale: trunc(scale x 100) within 1..4096; 0 for a scale that is
    // not positive or not finite (no texture at all).
    static int textureSide(float scale);
    // The plan for a scale, rotation (degrees), position and world-layer position.
    static CapturePlan planFor(const sg::SGPoint& scale, float rotation, const sg::SGPoint& position,
                               const sg::SGPoint& worldLayer);

    // The game scene's second drawing for every mirror of the list, in order: the interface child
    // (may be null) hidden meanwhile and given its visibility back; drawScene draws the scene without
    // this call. Mirrors that cannot capture cost no drawing; entries that are no living mirror are
    // skipped.
    static void captureMirrors(const std::vector<KXPObject*>& mirrors, sg::SGNode* interfaceChild,
                               const std::function<void()>& drawScene);

    // Does nothing: no components, no children's updates, no visibility test.
    void update(float dt) override;
    // The node as usual, then (visible, with a texture) the reflection in the parent's space.
    void visit() override;

    // Prepares on first use, hides the mirror, clears the texture and applies the plan; false (and
    // nothing done) when the plan is disabled or the texture cannot be made.
    bool beginCapture();
    // Ends a begun capture and shows the mirror again; nothing when none is begun.
    void endCapture();

    // The plan from the model, the node's place in world space (where the scene's drawing starts)
    // and the view's design-origin shift.
    CapturePlan capturePlan();
    bool isPrepared() const { return m_prepared; }
    // Null until a capture made it (or when it could not be made).
    sg::SGRenderTexture* renderTexture() const { return m_renderTexture; }
    // True when the reflection shader built and tints the texture.
    bool isTinted() const { return m_shadeColorLocation >= 0; }
    int shadeColorLocation() const { return m_shadeColorLocation; }

private:
    const KXModelObjectMirror* mirror() const;
    sg::SGPoint modelScale() const;
    // Makes the texture at the plan's size and, when the shader builds, its tinting program.
    void prepare(const CapturePlan& plan);
    // The data folder's reflection program, or null when the file is missing, empty or does not build.
    sg::SGGLProgram* buildReflectionProgram() const;

    sg::SGRenderTexture* m_renderTexture = nullptr;
    int m_shadeColorLocation = -1;
    bool m_prepared = false;
    bool m_capturing = false;
};
