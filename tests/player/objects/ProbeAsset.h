#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "description/models/assets/KXModelAssetObstacle.h"
#include "description/models/objects/KXModelObjectAsset.h"
#include "description/store/KXModelController.h"
#include "player/objects/KXPObjectAsset.h"

namespace objects_test {

// One contact call an asset received: "begin", "end" or "preSolve", the asset and its partner.
struct ContactCall {
    std::string kind;
    KXPObjectAsset* self;
    KXPObjectAsset* other;
    bool operator==(const ContactCall& o) const { return kind == o.kind && self == o.self && other == o.other; }
};

// An asset that writes every contact call it receives into a shared log and can run a hook in each.
class ProbeAsset : public KXPObjectAsset {
public:
    using Hook = std::function<void(ProbeAsset* self, KXPObjectAsset* other, b2Contact* contact)>;

    ProbeAsset(const std::shared_ptr<KXBaseModelObject>& model, std::vector<ContactCall>* log)
        : KXPObjectAsset(model), m_log(log)
    {
    }

    void beginContact(KXPObjectAsset* other, b2Contact* contact, bool fromWorld) override
    {
        record("begin", other);
        KXPObjectAsset::beginContact(other, contact, fromWorld);
        if (onBegin) {
            onBegin(this, other, contact);
        }
    }
    void endContact(KXPObjectAsset* other, b2Contact* contact) override
    {
        record("end", other);
        if (onEnd) {
            onEnd(this, other, contact);
        }
    }
    void preSolve(KXPObjectAsset* other, b2Contact* contact, const b2Manifold* oldManifold) override
    {
        record("preSolve", other);
        KXPObjectAsset::preSolve(other, contact, oldManifold);
        if (onPreSolve) {
            onPreSolve(this, other, contact);
        }
    }

    Hook onBegin;
    Hook onEnd;
    Hook onPreSolve;

private:
    void record(const char* kind, KXPObjectAsset* other)
    {
        if (m_log) {
            m_log->push_back(ContactCall{kind, this, other});
        }
    }

    std::vector<ContactCall>* m_log;
};

// Releases an engine object (the one reference a plain `new` gives).
struct NodeReleaser {
    void operator()(sg::SGObject* object) const
    {
        if (object) {
            object->release();
        }
    }
};
template <class T>
using NodeRef = std::unique_ptr<T, NodeReleaser>;

// A registered object model whose obstacle asset has a centred width x height box as its collision
// shape (as the sample game's platforms and enemies), placed at the position.
inline std::shared_ptr<KXModelObjectAsset> boxObjectModel(float width, float height, const sg::SGPoint& position)
{
    auto asset = KXModelController::shared()->createModel<KXModelAssetObstacle>();
    asset->setCollisionRectangle(sg::SGSize(width, height), sg::SGPoint(0.0f, 0.0f));
    auto object = KXModelController::shared()->createModel<KXModelObjectAsset>();
    object->setAsset(asset);
    object->setPosition(position);
    return object;
}

} // namespace objects_test
