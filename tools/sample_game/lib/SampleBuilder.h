#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXAttributeConnectionKind.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/attributes/KXBaseAttributeAnimation.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXModel.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGSize.h"
#include "tools/sample_game/lib/SampleCanvas.h"
#include "tools/sample_game/lib/SampleFont.h"
#include "tools/sample_game/lib/SampleSounds.h"

namespace kxsample {

using Model = std::shared_ptr<KXModel>;

inline constexpr int kWidth = 1136;
inline constexpr int kHeight = 640;
inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Pixel size of the labels' font.
inline constexpr int kFontPixels = 32;

// A resource file of the game: its path below the data folder and how it is made.
struct Resource {
    std::string path;
    std::function<void(const std::string& fullPath)> write;
};

// Everything built by the last call of SampleGame::build.
struct Built {
    std::vector<Model> models;
    std::vector<Resource> resources;
};

// The shared record of the game being built.
Built& built();

// The model of that class and name built so far; throws when there is none.
inline Model builtModel(const std::string& className, const std::string& name)
{
    for (const Model& model : built().models) {
        if (model->className() == className && model->name() == name) {
            return model;
        }
    }
    throw std::runtime_error("sample game: no " + className + " \"" + name + "\" to reuse");
}

// Makes models through the store's class registry and sets their attributes through the same text
// forms the editor's property lists use, so the game is described by key names alone.
class Builder {
public:
    // A new model of the class, registered in the store and recorded; throws for an unknown class.
    Model make(const std::string& className, const std::string& name)
    {
        KXModelController* store = KXModelController::shared();
        Model model = store->createModel(className);
        if (!model) {
            throw std::runtime_error("sample game: no model class " + className);
        }
        store->addModel(model, -1);
        if (!name.empty()) {
            model->setName(name);
        }
        built().models.push_back(model);
        return model;
    }

    static KXBaseAttribute* attributeOf(const Model& model, const std::string& key)
    {
        KXBaseAttribute* attribute = model->attribute(key);
        if (attribute == nullptr) {
            throw std::runtime_error(std::string("sample game: ") + model->className() + " has no \"" + key + "\"");
        }
        return attribute;
    }

    // The attribute's value from its text form ("1.5", "{10, 20}", "{{0, 0}, {1, 1}}", "kChoice").
    static void set(const Model& model, const std::string& key, const std::string& text)
    {
        sg::SGDictionary* form = sg::SGDictionary::create();
        form->setObject(sg::SGString::create(text), "value");
        attributeOf(model, key)->initWithDictionary(form);
    }

    static void set(const Model& model, const std::string& key, double value) { set(model, key, number(value)); }

    static void setPoint(const Model& model, const std::string& key, double x, double y)
    {
        set(model, key, "{" + number(x) + ", " + number(y) + "}");
    }

    // A point attribute whose axes may be left empty (an empty axis changes nothing).
    static void setPointAxes(const Model& model, const std::string& key, double x, double y, bool emptyX, bool emptyY)
    {
        sg::SGDictionary* form = sg::SGDictionary::create();
        form->setObject(sg::SGString::create("{" + number(x) + ", " + number(y) + "}"), "value");
        form->setObject(sg::SGString::create(emptyX ? "1" : "0"), "isXEmpty");
        form->setObject(sg::SGString::create(emptyY ? "1" : "0"), "isYEmpty");
        attributeOf(model, key)->initWithDictionary(form);
    }

    // A model-reference attribute ("Image", "Asset", "Music"...) pointing at a registered model.
    static void refer(const Model& model, const std::string& key, const Model& target)
    {
        sg::SGDictionary* form = sg::SGDictionary::create();
        form->setObject(sg::SGString::create(std::to_string(target->id())), "value");
        attributeOf(model, key)->initConnectionWithDictionary(form);
    }

    static void child(const Model& parent, const Model& model) { parent->addChild(model, true); }

    // The first child of that name, or null.
    static Model findChild(const Model& parent, const std::string& name)
    {
        for (const Model& child : parent->children()) {
            if (child && child->name() == name) {
                return child;
            }
        }
        return nullptr;
    }

    // The first child of that name; throws when there is none.
    static Model childNamed(const Model& parent, const std::string& name)
    {
        if (Model found = findChild(parent, name)) {
            return found;
        }
        throw std::runtime_error("sample game: no \"" + name + "\" on " + parent->name());
    }

    // Points an animation attribute at a new looping animation showing one picture or frame set.
    static void animate(const Model& model, const std::string& key, const Model& container)
    {
        auto* attribute = dynamic_cast<KXBaseAttributeAnimation*>(attributeOf(model, key));
        auto pictures = std::dynamic_pointer_cast<KXModelSpriteContainer>(container);
        if (attribute == nullptr || !pictures) {
            throw std::runtime_error("sample game: " + key + " is no animation of pictures");
        }
        attribute->setSpriteContainer(pictures);
        // The animation and its picture are new models of the store: the game is written with them,
        // else the loaded attribute points at nothing.
        // An attribute animated a second time keeps its animation: each model is recorded once.
        if (const Model animation = attribute->value()) {
            std::vector<Model>& models = built().models;
            auto record = [&models](const Model& model) {
                if (std::find(models.begin(), models.end(), model) == models.end()) {
                    models.push_back(model);
                }
            };
            record(animation);
            for (const Model& piece : animation->children()) {
                record(piece);
            }
        }
    }

    // An output port of a graph node, linked to the input "Load" of the target node.
    static void port(const Model& node, const std::string& name, const Model& target)
    {
        KXBaseAttribute* output = node->attribute(name);
        if (output == nullptr) {
            output = new KXAttribute(name, node.get());
        }
        output->setConnectionKind(KXAttributeConnectionOutput, true);
        output->connect(attributeOf(target, "Load"), true);
    }

    static std::string number(double value)
    {
        std::string text = std::to_string(value);
        return text;
    }

    // A sprite of the given picture in a container of its own; returns the container.
    Model picture(const std::string& name, const SampleCanvas& canvas)
    {
        Model sprite = make("KXModelSprite", name);
        setSize(sprite, "Size", canvas.width(), canvas.height());
        Model container = make("KXModelSpriteContainer", name);
        child(container, sprite);
        addImage(sprite, canvas);
        return container;
    }

    // Several frames as one animated container.
    Model frames(const std::string& name, const std::vector<SampleCanvas>& canvases, double speed)
    {
        Model container = make("KXModelSpriteContainer", name);
        set(container, "Animation Speed", speed);
        for (std::size_t i = 0; i < canvases.size(); ++i) {
            Model sprite = make("KXModelSprite", name + " " + std::to_string(i + 1));
            setSize(sprite, "Size", canvases[i].width(), canvases[i].height());
            child(container, sprite);
            addImage(sprite, canvases[i]);
        }
        return container;
    }

    static void setSize(const Model& model, const std::string& key, double w, double h)
    {
        set(model, key, "{" + number(w) + ", " + number(h) + "}");
    }

    void addImage(const Model& sprite, const SampleCanvas& canvas)
    {
        resource("/images/KXModelSprite_ID" + std::to_string(sprite->id()) + ".png",
                 [canvas](const std::string& path) { canvas.writePng(path); });
    }

    Model sound(const std::string& name, SampleSounds::Kind kind)
    {
        Model model = make("KXModelSound", name);
        resource("/sounds/KXModelSound_ID" + std::to_string(model->id()) + ".mp3",
                 [kind](const std::string& path) { SampleSounds::writeMp3(kind, path); });
        return model;
    }

    Model font(const std::string& name, int pixelSize)
    {
        Model model = make("KXModelFont", name);
        const std::string stem = "KXModelFont_ID" + std::to_string(model->id());
        resource("/fonts/" + stem + ".fnt", [pixelSize, stem](const std::string& path) {
            SampleFont::write(kFontFile, pixelSize, std::filesystem::path(path).parent_path().string(), stem);
        });
        return model;
    }

    // A centred rectangle as the collision shape of an asset.
    Model box(const std::string& name, double w, double h)
    {
        Model polygon = make("KXModelPolygon", name);
        std::static_pointer_cast<KXModelPolygon>(polygon)->addRectangle(sg::SGSize(static_cast<float>(w), static_cast<float>(h)),
                                                                        sg::SGPoint(0, 0), true);
        return polygon;
    }

    // An obstacle asset showing one picture, with a box of that size ("<name> Shape").
    Model obstacle(const std::string& name, const Model& picture, double w, double h)
    {
        Model asset = make("KXModelAssetObstacle", name);
        refer(asset, "Collision Shape", box(name + " Shape", w, h));
        animate(asset, "Idle Animation", picture);
        return asset;
    }

    // An iso jump component started by the event: a hop of about 80 points and back in three
    // quarters of a second, one at a time.
    Model isoHop(const std::string& name, const std::string& event)
    {
        Model hop = make("KXModelComponentIsoJump", name);
        set(hop, "Event", event);
        setPoint(hop, "Jump Velocity", 0, 10);
        setPoint(hop, "Jump Gravity", 0, 1);
        set(hop, "Jump Speed", 30.0);
        set(hop, "Jump Duration", 5.0);
        set(hop, "Jump Timeout", 0.1);
        set(hop, "Jump Count", 1.0);
        return hop;
    }

    // A purchase button placed on a screen: one of the powerup asset for `price` coins, bought once
    // when `oneTime` is "kPerGamePurchase" (per game) or any other value but "kDefault" (for good).
    Model powerupPurchase(const Model& screen, const std::string& name, double x, double y, const Model& powerup,
                          double price, const std::string& oneTime)
    {
        Model button = place(screen, "KXModelObjectButtonPurchase", name, x, y, 30);
        set(button, "Type", "kPurchasePowerup");
        set(button, "Powerup Selection", std::to_string(powerup->id()));
        set(button, "Quantity", 1.0);
        set(button, "Purchase Method", "kInGameCurrency");
        set(button, "Price", price);
        set(button, "One Time Purchase", oneTime);
        return button;
    }

    // A placed object of a screen or section.
    Model place(const Model& parent, const std::string& className, const std::string& name, double x, double y, int z = 0)
    {
        Model object = make(className, name);
        setPoint(object, "Position", x, y);
        if (z != 0) {
            set(object, "Z Depth", std::to_string(z));
        }
        child(parent, object);
        return object;
    }

    static void resource(const std::string& path, std::function<void(const std::string&)> write)
    {
        built().resources.push_back({path, std::move(write)});
    }
};

} // namespace kxsample
