// Arbitrary bytes as a model data entry: consecutive msgpack maps read as attributes maps and
// connections maps by one attribute of every kind, and by a new model of the class a map names
// (any class of the store's registry), then written back. An input whose first byte is
// odd patches a valid entry instead (offset, xor pairs), so that damage inside real maps is reached.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeFrameEdgeState.h"
#include "description/attributes/KXAttributeGradient.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributeKey.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeSize.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXAttributeUInt.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/attributes/KXMessagePackReader.h"
#include "description/store/KXModelController.h"
#include "fuzz/FuzzModelKeys.h"

namespace {

// One model with one attribute per kind, named by the small key ids 0 to 12.
class FuzzModel : public KXAttributeOwner {
public:
    FuzzModel()
    {
        new KXAttributeFloat("a0", this);
        new KXAttributeInt("a1", this);
        new KXAttributeKey("a2", this);
        new KXAttributeUInt("a3", this);
        new KXAttributeBool("a4", this);
        new KXAttributePoint("a5", this);
        new KXAttributeRect("a6", this);
        new KXAttributeSize("a7", this);
        new KXAttributeColor("a8", this);
        new KXAttributeString("a9", this);
        new KXAttributeStringList("a10", this);
        new KXAttributeFrameEdgeState("a11", this);
        new KXAttributeGradient("a12", this);
        auto* out = new KXAttribute("a13", this);
        out->setConnectionKind(KXAttributeConnectionOutput, true);
        auto* in = new KXAttribute("a14", this);
        in->setConnectionKind(KXAttributeConnectionInput, true);
    }
    ~FuzzModel()
    {
        std::vector<KXBaseAttribute*> detached;
        detached.swap(m_attributes);
        for (KXBaseAttribute* attribute : detached) {
            delete attribute;
        }
    }
    void addAttribute(KXBaseAttribute* attribute, int) override
    {
        for (KXBaseAttribute* present : m_attributes) {
            if (present == attribute) {
                return;
            }
        }
        m_attributes.push_back(attribute);
        attribute->setModel(this);
    }
    void removeAttribute(KXBaseAttribute* attribute) override
    {
        for (auto it = m_attributes.begin(); it != m_attributes.end(); ++it) {
            if (*it == attribute) {
                m_attributes.erase(it);
                attribute->setModel(nullptr);
                return;
            }
        }
    }
    void attributeChanged(KXBaseAttribute*, KXAttributeChangeKind) override {}
    std::uint32_t attributeOwnerId() const override { return 1; }
    const std::vector<KXBaseAttribute*>& attributeList() const override { return m_attributes; }

private:
    std::vector<KXBaseAttribute*> m_attributes;
};

// The dictionary shared with the seed writer: every key of one model of each registered class and the
// target's own attribute names.
void installKeys()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    KXMessagePackKeys::setKeys(kxfuzz::fuzzModelKeyTable());
}

// A map naming a registered class is also read by a new model of that class, which must then write
// itself back.
void readAsRegisteredModel(const KXMessagePackMap& map)
{
    std::string className;
    try {
        if (!map.get("Class Name", className)) {
            return;
        }
    } catch (const std::exception&) {
        return;
    }
    std::shared_ptr<KXModel> model = KXModelController::shared()->createModel(className);
    if (!model) {
        return;
    }
    try {
        model->unpack(map);
        model->unpackConnections(map);
    } catch (const std::exception&) {
    }
    msgpack::zone zone;
    KXMessagePackMap attributes(zone);
    model->pack(attributes);
    KXMessagePackMap connections(zone);
    model->packConnections(connections);
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, attributes.toObject());
    msgpack::pack(buffer, connections.toObject());
}

// A valid entry: every attribute filled with values and curves, then packed, followed by a
// connections map linking the output to the lookup model's input.
const std::string& validEntry()
{
    static const std::string entry = [] {
        FuzzModel model;
        for (KXBaseAttribute* attribute : model.attributeList()) {
            auto* curve = new KXAnimationCurve();
            curve->addPoint(1.0f, 0.0f);
            curve->addPoint(-2.0f, 0.5f);
            curve->addPoint(3.0f, 1.0f);
            auto* other = new KXAnimationCurve();
            other->addPoint(4.0f, 2.0f);
            if (attribute->name() == "a5") {
                attribute->setAnimationCurves({curve, other}, 1);
            } else {
                attribute->setAnimationCurves({curve}, 1);
                delete other;
                // Attributes without curves take none over.
                if (attribute->animationCurves(1).empty()) {
                    delete curve;
                }
            }
            if (auto* gradient = dynamic_cast<KXAttributeGradient*>(attribute)) {
                gradient->setColor({1, 1, 1, 1}, true, 0.0f);
                gradient->setColor({0, 0, 0, 1}, true, 1.0f);
            }
        }
        msgpack::zone zone;
        KXMessagePackMap attributes(zone);
        KXMessagePackMap connections(zone);
        for (KXBaseAttribute* attribute : model.attributeList()) {
            KXMessagePackMap sub(zone);
            attribute->pack(sub);
            attributes.put(attribute->name(), sub);
        }
        KXMessagePackMap link(zone);
        link.put("connectedModelId", 1u);
        link.put("attributeName", "a14");
        connections.put("a13", link);
        msgpack::sbuffer buffer;
        msgpack::pack(buffer, attributes.toObject());
        msgpack::pack(buffer, connections.toObject());
        return std::string(buffer.data(), buffer.size());
    }();
    return entry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    installKeys();
    static FuzzModel* target = nullptr;
    if (target == nullptr) {
        target = new FuzzModel();
        KXAttributeOwner::setLookup([](std::uint32_t id) -> KXAttributeOwner* { return id == 1 ? target : nullptr; });
    }
    FuzzModel model;
    std::string patched;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (size > 0 && (data[0] & 1) != 0) {
        patched = validEntry();
        for (std::size_t i = 1; i + 2 < size; i += 3) {
            const std::size_t at = ((static_cast<std::size_t>(data[i]) << 8) | data[i + 1]) % patched.size();
            patched[at] = static_cast<char>(patched[at] ^ data[i + 2]);
        }
        bytes = patched.data();
        size = patched.size();
    }
    std::size_t offset = 0;
    while (offset < size) {
        msgpack::object_handle handle;
        try {
            handle = KXMessagePackReader::unpack(bytes, size, offset);
        } catch (const std::exception&) {
            break;
        }
        try {
            const KXMessagePackMap map = KXMessagePackMap::fromObject(handle.get());
            readAsRegisteredModel(map);
            for (KXBaseAttribute* attribute : model.attributeList()) {
                KXMessagePackMap sub;
                try {
                    if (map.get(attribute->name(), sub)) {
                        attribute->unpack(sub);
                        attribute->unpackConnections(sub);
                    }
                } catch (const std::exception&) {
                }
            }
        } catch (const std::exception&) {
        }
    }
    // Everything read must be writable again and evaluable.
    msgpack::zone zone;
    KXMessagePackMap out(zone);
    for (KXBaseAttribute* attribute : model.attributeList()) {
        KXMessagePackMap sub(zone);
        attribute->pack(sub);
        attribute->packConnections(sub);
        out.put(attribute->name(), sub);
        for (KXAnimationCurve* curve : attribute->animationCurves(0)) {
            curve->value(0.5f);
        }
    }
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, out.toObject());
    std::size_t again = 0;
    KXMessagePackReader::unpack(buffer.data(), buffer.size(), again);
    return 0;
}
