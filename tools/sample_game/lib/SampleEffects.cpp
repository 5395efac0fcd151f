#include <stdexcept>
#include <string>

#include "description/attributes/KXBaseAttributeColor.h"
#include "tools/sample_game/lib/SampleAdditions.h"

namespace kxsample {

namespace {

void setColor(const Model& model, const std::string& key, float r, float g, float b, float a)
{
    auto* color = dynamic_cast<KXBaseAttributeColor*>(Builder::attributeOf(model, key));
    if (color == nullptr) {
        throw std::runtime_error("sample game: \"" + key + "\" of " + model->className() + " is no colour");
    }
    color->setValue(sg::sgColor4F{r, g, b, a}, true);
}

} // namespace

// The effects of the muted "Gallery" of World1: a warm lamp that casts shadows, a fountain of sparks,
// a waving flag, a ribbon trail and a pond that reflects what stands above it, tinted blue by the
// data folder's reflection shader. The section stays muted, so World1's play is unchanged.
void addEffects(Builder& b, SampleParts& parts)
{
    (void)b;
    const Model& gallery = parts.gallery;

    if (!gallery) {
        return;
    }
    if (Model lamp = Builder::findChild(gallery, "Lamp")) {
        Builder::set(lamp, "Radius", 12.0);
        Builder::set(lamp, "Cast Shadow", "1");
        setColor(lamp, "Color", 255.0f, 220.0f, 150.0f, 255.0f);
    }
    if (Model sparks = Builder::findChild(gallery, "Sparks")) {
        for (const auto& emitter : sparks->children()) {
            if (emitter && emitter->name() == "Spark Emitter") {
                Builder::set(emitter, "Total Particles", 60.0);
                Builder::set(emitter, "Emission Rate", 20.0);
                Builder::set(emitter, "Life", 1.5);
                Builder::set(emitter, "Start Size", 16.0);
                Builder::set(emitter, "End Size", 4.0);
            }
        }
    }
    if (Model flag = Builder::findChild(gallery, "Flag")) {
        Builder::set(flag, "Length", 120.0);
        Builder::set(flag, "Start Width", 30.0);
        Builder::set(flag, "End Width", 20.0);
        Builder::set(flag, "Wave Height", 20.0);
        Builder::set(flag, "Wave Length", 80.0);
    }
    if (Model trail = Builder::findChild(gallery, "Trail")) {
        Builder::set(trail, "Length", 200.0);
        Builder::set(trail, "Start Width", 10.0);
        Builder::set(trail, "End Width", 2.0);
        Builder::set(trail, "Wave Height", 10.0);
    }
    if (Model pond = Builder::findChild(gallery, "Pond")) {
        Builder::setPoint(pond, "Scale", 3.0, 0.6);
        setColor(pond, "Color", 120.0f, 170.0f, 255.0f, 220.0f);
    }
}

} // namespace kxsample
