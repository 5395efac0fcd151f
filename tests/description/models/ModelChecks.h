#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <msgpack.hpp>

#include "description/attributes/KXAttributeAnimation.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeColor.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeGradient.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeShape.h"
#include "description/attributes/KXAttributeSize.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeSprite.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXAttributeUInt.h"
#include "description/attributes/KXMessagePackKeys.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/resources/KXModelAnimation.h"
#include "description/models/resources/KXModelSound.h"
#include "description/models/resources/KXModelSpriteContainer.h"
#include "description/models/shapes/KXModelPolygon.h"
#include "description/store/KXModel.h"
#include "description/store/KXModelController.h"
#include "description/store/KXModelListener.h"

// Checks shared by the model-class tests: attribute tables (key, class, default, range, flags),
// value changes and their notifications, the key dictionary, the pack round trip and copies.
namespace kxmodelchecks {

// ---------------------------------------------------------------------------------------------
// Attribute names and values as text

inline std::vector<std::string> attributeNames(const KXModel& model)
{
    std::vector<std::string> result;
    for (const KXBaseAttribute* attribute : model.attributes()) {
        result.push_back(attribute->name());
    }
    return result;
}

inline std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A comparable text of an attribute's stored state: numbers "%g" (a float marked empty "empty"),
// flags "true"/"false", texts as they are, points "x,y" (an empty axis "-"), sizes "WxH",
// references "none" or "#" and the referenced model's id.
inline std::string valueText(const KXBaseAttribute* attribute)
{
    if (attribute == nullptr) {
        return "<missing>";
    }
    if (const auto* a = dynamic_cast<const KXAttributeFloat*>(attribute)) {
        if (a->mayBeEmpty() && a->isEmpty()) {
            return "empty";
        }
        return number(a->value());
    }
    if (const auto* a = dynamic_cast<const KXAttributeInt*>(attribute)) {
        return number(a->value());
    }
    if (const auto* a = dynamic_cast<const KXAttributeUInt*>(attribute)) {
        return number(a->value());
    }
    if (const auto* a = dynamic_cast<const KXAttributeBool*>(attribute)) {
        return a->value() ? "true" : "false";
    }
    if (const auto* a = dynamic_cast<const KXAttributeString*>(attribute)) {
        return a->value();
    }
    if (const auto* a = dynamic_cast<const KXAttributePoint*>(attribute)) {
        auto axis = [&](bool empty, float value) { return a->mayBeEmpty() && empty ? std::string("-") : number(value); };
        return axis(a->isXEmpty(), a->value().x) + "," + axis(a->isYEmpty(), a->value().y);
    }
    if (const auto* a = dynamic_cast<const KXAttributeSize*>(attribute)) {
        return number(a->value().width) + "x" + number(a->value().height);
    }
    const KXModel* target = nullptr;
    if (const auto* a = dynamic_cast<const KXAttributeSprite*>(attribute)) {
        target = a->spriteContainer().get();
    } else if (const auto* a = dynamic_cast<const KXAttributeSound*>(attribute)) {
        target = a->value().get();
    } else if (const auto* a = dynamic_cast<const KXAttributeAnimation*>(attribute)) {
        target = a->value().get();
    } else if (const auto* a = dynamic_cast<const KXAttributeShape*>(attribute)) {
        target = a->value().get();
    } else {
        return std::string("<") + attribute->className() + ">";
    }
    return target == nullptr ? "none" : "#" + std::to_string(target->id());
}

// Every attribute's "name=text", in list order, "Name" excluded.
inline std::vector<std::string> valueTexts(const KXModel& model)
{
    std::vector<std::string> texts;
    for (const KXBaseAttribute* attribute : model.attributes()) {
        if (attribute->name() != "Name") {
            texts.push_back(attribute->name() + "=" + valueText(attribute));
        }
    }
    return texts;
}

// ---------------------------------------------------------------------------------------------
// Tables of attributes given as text: key, attribute class, default as valueText shows it, flags

struct TextRow {
    TextRow(const char* name, const char* kind, std::string value, int flags = 0)
        : name(name), kind(kind), value(std::move(value)), flags(flags)
    {
    }
    const char* name;
    const char* kind;
    std::string value;
    int flags;
};

inline void expectRow(const KXModel& model, const KXBaseAttribute* attribute, const TextRow& row)
{
    ASSERT_NE(attribute, nullptr) << model.className() << " " << row.name;
    EXPECT_EQ(attribute->name(), row.name) << model.className();
    EXPECT_STREQ(attribute->className(), row.kind) << model.className() << " " << row.name;
    EXPECT_EQ(valueText(attribute), row.value) << model.className() << " " << row.name;
    EXPECT_EQ(attribute->flags(), row.flags) << model.className() << " " << row.name;
    EXPECT_EQ(model.attribute(row.name), attribute) << row.name << " is not the first of its name";
}

// The attribute list reads "Name" then the rows in order; numbers and points take the whole range.
inline void expectRows(const KXModel& model, const std::vector<TextRow>& rows)
{
    const std::vector<KXBaseAttribute*>& attributes = model.attributes();
    ASSERT_EQ(attributes.size(), rows.size() + 1) << model.className();
    EXPECT_EQ(attributes[0]->name(), "Name");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const KXBaseAttribute* attribute = attributes[i + 1];
        expectRow(model, attribute, rows[i]);
        if (const auto* f = dynamic_cast<const KXAttributeFloat*>(attribute)) {
            EXPECT_EQ(f->min(), -FLT_MAX) << rows[i].name;
            EXPECT_EQ(f->max(), FLT_MAX) << rows[i].name;
        }
        if (const auto* p = dynamic_cast<const KXAttributePoint*>(attribute)) {
            EXPECT_EQ(p->min().x, -FLT_MAX) << rows[i].name;
            EXPECT_EQ(p->max().y, FLT_MAX) << rows[i].name;
        }
    }
}

// One attribute as a class declares it, its value left out: key, attribute class and flags.
struct AttributeSpec {
    const char* name;
    const char* kind;
    int flags;
};

// The attribute list ends with exactly these attributes, in this order.
inline void expectTrailingAttributes(const KXModel& model, const std::vector<AttributeSpec>& specs)
{
    const std::vector<KXBaseAttribute*>& list = model.attributes();
    ASSERT_GE(list.size(), specs.size()) << ::testing::PrintToString(attributeNames(model));
    const std::size_t first = list.size() - specs.size();
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const KXBaseAttribute* attribute = list[first + i];
        EXPECT_EQ(attribute->name(), specs[i].name) << ::testing::PrintToString(attributeNames(model));
        EXPECT_STREQ(attribute->className(), specs[i].kind) << specs[i].name;
        EXPECT_EQ(attribute->flags(), specs[i].flags) << specs[i].name;
        EXPECT_EQ(model.attribute(specs[i].name), attribute) << specs[i].name << " is not the first of its name";
    }
}

// The model's attributes after those of a plain placed object, which must come first unchanged.
inline std::vector<std::string> ownNames(const KXModel& model)
{
    const std::vector<std::string> base = attributeNames(*KXModelObject::create());
    const std::vector<std::string> all = attributeNames(model);
    EXPECT_GE(all.size(), base.size());
    if (all.size() < base.size()) {
        return all;
    }
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(base.size())), base);
    return std::vector<std::string>(all.begin() + static_cast<long>(base.size()), all.end());
}

// The model's own attributes (after the placed-object base) are exactly the rows, in order.
inline void expectOwnRows(const KXModel& model, const std::vector<TextRow>& rows)
{
    std::vector<std::string> expected;
    for (const TextRow& row : rows) {
        expected.push_back(row.name);
        expectRow(model, model.attribute(row.name), row);
    }
    EXPECT_EQ(ownNames(model), expected) << model.className();
}

inline std::vector<std::string> values(const KXModel& model, const std::vector<TextRow>& rows)
{
    std::vector<std::string> result;
    for (const TextRow& row : rows) {
        result.push_back(valueText(model.attribute(row.name)));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Tables of attributes given as checks: key, class, a check of a fresh model's default and range,
// and a change to a value other than the default

struct AttributeRow {
    using Step = std::function<void(KXBaseAttribute&)>;
    AttributeRow(std::string name, KXTypeId type, Step expectDefault = nullptr, Step change = nullptr, int flags = 0)
        : name(std::move(name)), type(type), expectDefault(std::move(expectDefault)), change(std::move(change)),
          flags(flags)
    {
    }
    std::string name;
    KXTypeId type;
    Step expectDefault;
    Step change;
    int flags;
};

template <class A>
A& as(KXBaseAttribute& attribute)
{
    return static_cast<A&>(attribute);
}

template <class A, class T>
AttributeRow fundamentalRow(const std::string& name, T value, T lo, T hi, T changed)
{
    return {name, A::staticType(),
            [=](KXBaseAttribute& a) {
                EXPECT_EQ(as<A>(a).value(), value) << name;
                EXPECT_EQ(as<A>(a).min(), lo) << name;
                EXPECT_EQ(as<A>(a).max(), hi) << name;
                // A range re-clamps the variable value too.
                EXPECT_EQ(as<A>(a).variableValue(), std::min(std::max(T(), lo), hi)) << name;
            },
            [=](KXBaseAttribute& a) { as<A>(a).setValue(changed, true); }};
}

inline AttributeRow floatRow(const std::string& name, float value, float lo = -FLT_MAX, float hi = FLT_MAX)
{
    return fundamentalRow<KXAttributeFloat, float>(name, value, lo, hi, value == 300.0f ? 301.0f : 300.0f);
}

inline AttributeRow intRow(const std::string& name, std::int32_t value)
{
    return fundamentalRow<KXAttributeInt, std::int32_t>(name, value, INT_MIN, INT_MAX, value + 7);
}

inline AttributeRow boolRow(const std::string& name, bool value)
{
    return fundamentalRow<KXAttributeBool, bool>(name, value, false, true, !value);
}

inline AttributeRow pointRow(const std::string& name, sg::SGPoint value)
{
    return {name, KXAttributePoint::staticType(),
            [=](KXBaseAttribute& a) {
                EXPECT_EQ(as<KXAttributePoint>(a).value().x, value.x) << name;
                EXPECT_EQ(as<KXAttributePoint>(a).value().y, value.y) << name;
                EXPECT_EQ(as<KXAttributePoint>(a).min().x, -FLT_MAX) << name;
                EXPECT_EQ(as<KXAttributePoint>(a).max().y, FLT_MAX) << name;
                EXPECT_FALSE(as<KXAttributePoint>(a).mayBeEmpty()) << name;
            },
            [=](KXBaseAttribute& a) { as<KXAttributePoint>(a).setValue(sg::SGPoint(value.x + 3, value.y - 4), true); }};
}

inline AttributeRow sizeRow(const std::string& name)
{
    return {name, KXAttributeSize::staticType(),
            [=](KXBaseAttribute& a) {
                EXPECT_EQ(as<KXAttributeSize>(a).value().width, 0.0f) << name;
                EXPECT_EQ(as<KXAttributeSize>(a).value().height, 0.0f) << name;
            },
            [=](KXBaseAttribute& a) { as<KXAttributeSize>(a).setValue(sg::SGSize(12, 34), true); }};
}

inline AttributeRow rectRow(const std::string& name)
{
    return {name, KXAttributeRect::staticType(),
            [=](KXBaseAttribute& a) { EXPECT_TRUE(as<KXAttributeRect>(a).value().equals(sg::SGRect())) << name; },
            [=](KXBaseAttribute& a) { as<KXAttributeRect>(a).setValue(sg::SGRect(1, 2, 30, 40), true); }};
}

// An empty text of any length.
inline AttributeRow textRow(const std::string& name, KXTypeId type)
{
    return {name, type, [=](KXBaseAttribute& a) {
                EXPECT_EQ(as<KXAttributeString>(a).value(), "") << name;
                EXPECT_EQ(as<KXAttributeString>(a).maximumLength(), INT_MAX) << name;
            }};
}

// A row for an attribute whose value the test sets itself (model references).
inline AttributeRow plainRow(const std::string& name, KXTypeId type)
{
    return {name, type, nullptr, nullptr};
}

// "Name" and then exactly the rows, in order, with their classes, flags and defaults.
inline void expectAttributeTable(const KXModel& model, const std::vector<AttributeRow>& rows)
{
    const std::vector<KXBaseAttribute*>& list = model.attributes();
    ASSERT_EQ(list.size(), rows.size() + 1) << model.className();
    EXPECT_EQ(list[0]->name(), "Name");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        KXBaseAttribute* attribute = list[i + 1];
        EXPECT_EQ(attribute->name(), rows[i].name) << model.className() << " position " << i + 1;
        ASSERT_EQ(attribute->typeId(), rows[i].type);
        EXPECT_EQ(attribute->flags(), rows[i].flags);
        EXPECT_EQ(model.attribute(rows[i].name), attribute);
        if (rows[i].expectDefault) {
            rows[i].expectDefault(*attribute);
        }
    }
}

inline void changeAll(KXModel& model, const std::vector<AttributeRow>& rows)
{
    for (const AttributeRow& row : rows) {
        if (row.change) {
            row.change(*model.attribute(row.name));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Changing values

// Moves a value attribute (number, flag, text, point, size, colour, gradient) away from its value,
// the step-th of a series (so that neighbours differ); references get a new registered model.
// False for an attribute of another class.
inline bool changeValue(KXBaseAttribute& attribute, int step, bool silently)
{
    KXModelController* store = KXModelController::shared();
    if (auto* a = dynamic_cast<KXAttributeFloat*>(&attribute)) {
        a->setValue(a->value() == 0.75f ? 0.25f : 0.75f, silently);
    } else if (auto* a = dynamic_cast<KXAttributeInt*>(&attribute)) {
        a->setValue(a->value() + 7 * step, silently);
    } else if (auto* a = dynamic_cast<KXAttributeUInt*>(&attribute)) {
        a->setValue(a->value() + 3u * static_cast<unsigned>(step), silently);
    } else if (auto* a = dynamic_cast<KXAttributeBool*>(&attribute)) {
        a->setValue(!a->value(), silently);
    } else if (auto* a = dynamic_cast<KXAttributeString*>(&attribute)) {
        a->setValue(a->value() + "~" + attribute.name(), silently);
    } else if (auto* a = dynamic_cast<KXAttributePoint*>(&attribute)) {
        a->setValue(sg::SGPoint(a->value().x + static_cast<float>(step), a->value().y - 2.5f), silently);
    } else if (auto* a = dynamic_cast<KXAttributeSize*>(&attribute)) {
        a->setValue(sg::SGSize(static_cast<float>(step) * 10.0f, 30.0f), silently);
    } else if (auto* a = dynamic_cast<KXAttributeColor*>(&attribute)) {
        a->setValue(sg::sgColor4F{1.0f, 2.0f, 3.0f, 4.0f}, silently);
    } else if (auto* a = dynamic_cast<KXAttributeGradient*>(&attribute)) {
        a->setColor(sg::sgColor4F{0.5f, 0.25f, 0.125f, 1.0f}, silently, 0.5f);
    } else if (auto* a = dynamic_cast<KXAttributeSprite*>(&attribute)) {
        a->setSpriteContainer(store->createModel<KXModelSpriteContainer>(), silently);
    } else if (auto* a = dynamic_cast<KXAttributeSound*>(&attribute)) {
        a->setValue(store->createModel<KXModelSound>(), silently);
    } else if (auto* a = dynamic_cast<KXAttributeAnimation*>(&attribute)) {
        a->setValue(store->createModel<KXModelAnimation>(), silently);
    } else {
        return false;
    }
    return true;
}

// Gives every listed attribute a value other than its default, silently.
inline void changeAll(KXModel& model, const std::vector<TextRow>& rows)
{
    int step = 1;
    for (const TextRow& row : rows) {
        KXBaseAttribute* attribute = model.attribute(row.name);
        ASSERT_NE(attribute, nullptr) << row.name;
        ++step;
        EXPECT_TRUE(changeValue(*attribute, step, true)) << "no change for " << row.name;
    }
}

// Counts (and keeps the attributes of) what a model tells its listeners.
class ModelEvents : public KXModelListener {
public:
    void modelChanged(const std::shared_ptr<KXModel>&) override { ++modelChanges; }
    void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind) override
    {
        ++attributeChanges;
        heard.push_back(attribute);
    }
    void childAdded(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override { ++childChanges; }
    void childRemoved(const std::shared_ptr<KXModel>&, const std::shared_ptr<KXModel>&) override { ++childChanges; }
    void allChildrenRemoved(const std::shared_ptr<KXModel>&) override { ++childChanges; }
    int modelChanges = 0;
    int attributeChanges = 0;
    int childChanges = 0;
    std::vector<KXBaseAttribute*> heard;
};

// Changes every value attribute away from its value, not silently; each change must reach the
// listener once, naming that attribute.
inline void expectEveryChangeNotifies(KXModel& model)
{
    ModelEvents events;
    model.addListener(&events);
    int step = 0;
    for (KXBaseAttribute* attribute : model.attributes()) {
        events.heard.clear();
        if (dynamic_cast<KXAttributeFloat*>(attribute) == nullptr && dynamic_cast<KXAttributeBool*>(attribute) == nullptr &&
            dynamic_cast<KXAttributePoint*>(attribute) == nullptr && dynamic_cast<KXAttributeString*>(attribute) == nullptr) {
            continue;
        }
        changeValue(*attribute, ++step, false);
        ASSERT_EQ(events.heard.size(), 1u) << attribute->name();
        EXPECT_EQ(events.heard[0], attribute) << attribute->name();
    }
    model.removeListener(&events);
}

// Gives every value attribute (of exactly a number, flag, point, text, choice, colour or gradient
// class) a value other than its default and a variable value other than its own, silently;
// returns their names.
inline std::vector<std::string> scramble(KXModel& model)
{
    const KXTypeId kinds[] = {KXAttributeFloat::staticType(), KXAttributeInt::staticType(),
                              KXAttributeBool::staticType(),  KXAttributePoint::staticType(),
                              KXAttributeString::staticType(), KXAttributeStringList::staticType(),
                              KXAttributeColor::staticType(), KXAttributeGradient::staticType()};
    std::vector<std::string> touched;
    int step = 0;
    for (KXBaseAttribute* attribute : model.attributes()) {
        if (std::find(std::begin(kinds), std::end(kinds), attribute->typeId()) == std::end(kinds)) {
            continue;
        }
        changeValue(*attribute, ++step, true);
        touched.push_back(attribute->name());
        if (auto* a = dynamic_cast<KXAttributeFloat*>(attribute)) {
            a->setVariableValue(a->variableValue() + 0.5f, true);
        } else if (auto* a = dynamic_cast<KXAttributePoint*>(attribute)) {
            a->setVariableValue(sg::SGPoint(1.0f, 2.0f), true);
        }
    }
    return touched;
}

// ---------------------------------------------------------------------------------------------
// Keys and packed maps

// Installs a key dictionary holding the keys already installed, the keys every file has, and every
// key the models and their children write (new keys numbered after the highest one in use).
inline void installKeysOf(const std::vector<KXModel*>& models)
{
    KXMessagePackKeys::setCollecting(true);
    std::vector<KXModel*> pending = models;
    while (!pending.empty()) {
        KXModel* model = pending.back();
        pending.pop_back();
        model->registerKeys();
        msgpack::zone zone;
        KXMessagePackMap attributes(zone);
        model->pack(attributes);
        KXMessagePackMap connections(zone);
        model->packConnections(connections);
        for (const KXModel::Pointer& child : model->children()) {
            pending.push_back(child.get());
        }
    }
    KXMessagePackKeys::setCollecting(false);
    KXKeyTable table = KXMessagePackKeys::keys();
    std::int32_t next = 1;
    for (const auto& entry : table) {
        next = std::max(next, entry.second + 1);
    }
    for (const char* name : {"id", "Class Name", "value", "children", "connectedModelId", "attributeName"}) {
        table.emplace(name, next++);
    }
    for (const std::string& name : KXMessagePackKeys::collectedKeys()) {
        if (table.emplace(name, next).second) {
            ++next;
        }
    }
    KXMessagePackKeys::setKeys(table);
}

inline void installKeysOf(KXModel& model)
{
    installKeysOf(std::vector<KXModel*>{&model});
}

// A packed map as bytes; a map read back from bytes, as the loader reads it (the handle keeps the
// objects alive).
inline std::string bytesOf(const KXMessagePackMap& map)
{
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, map.toObject());
    return std::string(buffer.data(), buffer.size());
}

struct ReadMap {
    msgpack::object_handle handle;
    KXMessagePackMap map;
};

inline ReadMap readMap(const std::string& bytes)
{
    ReadMap result;
    result.handle = msgpack::unpack(bytes.data(), bytes.size());
    result.map = KXMessagePackMap::fromObject(result.handle.get());
    return result;
}

// A map written by the function and read back through its bytes.
template <class Write>
ReadMap packed(Write write)
{
    msgpack::zone zone;
    KXMessagePackMap written(zone);
    write(written);
    return readMap(bytesOf(written));
}

inline std::string attributesBytes(KXModel& model)
{
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    model.pack(map);
    return bytesOf(map);
}

inline std::string connectionsBytes(KXModel& model)
{
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    model.packConnections(map);
    return bytesOf(map);
}

// The attribute's own entry as bytes, and its links entry after a "|" when asked.
inline std::string packedAttribute(KXBaseAttribute& attribute, bool withLinks = false)
{
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    attribute.pack(map);
    std::string result = bytesOf(map);
    if (withLinks) {
        KXMessagePackMap links(zone);
        attribute.packConnections(links);
        result += "|" + bytesOf(links);
    }
    return result;
}

// The attributes entry as key name to packed value; "id" is left out when asked.
inline std::map<std::string, std::string> packedForm(KXModel& model, bool withId = false)
{
    msgpack::zone zone;
    KXMessagePackMap map(zone);
    model.pack(map);
    const msgpack::object object = map.toObject();
    std::map<std::string, std::string> result;
    for (std::uint32_t i = 0; i < object.via.map.size; ++i) {
        const std::string key = KXMessagePackKeys::keyName(object.via.map.ptr[i].key.as<std::uint32_t>());
        if (key == "id" && !withId) {
            continue;
        }
        msgpack::sbuffer buffer;
        msgpack::pack(buffer, object.via.map.ptr[i].val);
        result[key] = std::string(buffer.data(), buffer.size());
    }
    return result;
}

// The key names of the model's attributes and connections maps.
inline std::vector<std::string> packedKeys(KXModel& model)
{
    installKeysOf(model);
    msgpack::zone zone;
    KXMessagePackMap attributes(zone);
    model.pack(attributes);
    KXMessagePackMap connections(zone);
    model.packConnections(connections);
    std::vector<std::string> result;
    for (const KXMessagePackMap* map : {&attributes, &connections}) {
        for (const auto& entry : map->entries()) {
            result.push_back(KXMessagePackKeys::keyName(entry.first));
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Round trips and copies

// Every attribute's name, class and packed entry (with its links when asked) agree, each owned by
// its model.
inline void expectSameAttributes(KXModel& a, KXModel& b, bool withLinks = false)
{
    ASSERT_EQ(a.attributes().size(), b.attributes().size());
    for (std::size_t i = 0; i < a.attributes().size(); ++i) {
        KXBaseAttribute* x = a.attributes()[i];
        KXBaseAttribute* y = b.attributes()[i];
        EXPECT_EQ(x->name(), y->name());
        EXPECT_EQ(x->typeId(), y->typeId());
        EXPECT_EQ(packedAttribute(*x, withLinks), packedAttribute(*y, withLinks)) << x->name();
        EXPECT_EQ(y->owner(), static_cast<KXAttributeOwner*>(&b));
    }
}

// Installs the model's keys, packs its two entries, reads them into a new model of its class made
// by the store's registry (registered before its connections are read, as loading does) and
// expects the same id, class, attributes and links; returns the new model.
inline KXModel::Pointer packRoundTrip(KXModel& model)
{
    installKeysOf(model);
    const std::string attributes = attributesBytes(model);
    const std::string connections = connectionsBytes(model);
    KXModelController* store = KXModelController::shared();
    KXModel::Pointer copy = store->createModel(model.className());
    EXPECT_TRUE(copy) << model.className();
    if (!copy) {
        return copy;
    }
    copy->unpack(readMap(attributes).map);
    store->addModel(copy);
    copy->unpackConnections(readMap(connections).map);
    EXPECT_EQ(copy->id(), model.id());
    EXPECT_EQ(copy->typeId(), model.typeId());
    expectSameAttributes(model, *copy, true);
    return copy;
}

// Deep and shallow clones: new ids, equal attributes owned by the copy, and children that are clones
// (deep) or the same models (shallow).
inline void expectCopies(KXModel& model)
{
    for (bool deep : {true, false}) {
        KXModel::Pointer copy = model.clone(deep, false);
        ASSERT_TRUE(copy);
        EXPECT_NE(copy->id(), model.id());
        EXPECT_EQ(copy->typeId(), model.typeId());
        EXPECT_EQ(copy->self(), copy);
        expectSameAttributes(model, *copy);
        ASSERT_EQ(copy->children().size(), model.children().size());
        for (std::size_t i = 0; i < model.children().size(); ++i) {
            if (deep) {
                EXPECT_NE(copy->children()[i], model.children()[i]);
                EXPECT_EQ(copy->children()[i]->typeId(), model.children()[i]->typeId());
            } else {
                EXPECT_EQ(copy->children()[i], model.children()[i]);
            }
        }
    }
}

// Scrambles the source, writes it, reads it into the target (a fresh model of the same class) and
// expects the target to write the same entry.
inline void expectRoundTrip(KXModel& source, KXModel& target)
{
    const std::vector<std::string> touched = scramble(source);
    installKeysOf(source);
    const std::map<std::string, std::string> written = packedForm(source, true);
    for (const std::string& name : touched) {
        EXPECT_EQ(written.count(name), 1u) << name << " is not written";
    }
    target.unpack(readMap(attributesBytes(source)).map);
    EXPECT_EQ(packedForm(target, true), written);
}

// A copy writes the same entry as its source, apart from its id.
inline void expectCopyWritesTheSame(KXModel& source)
{
    scramble(source);
    installKeysOf(source);
    const KXModel::Pointer copy = source.clone(false, false);
    EXPECT_NE(copy->id(), source.id());
    EXPECT_EQ(packedForm(*copy), packedForm(source));
}

// The full check of an interface class: rows and defaults of a new model from the registry, then
// changed values surviving the pack round trip and a copy.
inline void checkClass(const char* className, const std::vector<TextRow>& rows)
{
    SCOPED_TRACE(className);
    KXModelController* store = KXModelController::shared();
    const KXModel::Pointer model = store->createModel(className);
    ASSERT_TRUE(model != nullptr);
    EXPECT_STREQ(model->className(), className);
    expectOwnRows(*model, rows);

    changeAll(*model, rows);
    const std::vector<std::string> changed = values(*model, rows);
    const KXModel::Pointer read = packRoundTrip(*model);
    ASSERT_TRUE(read != nullptr);
    EXPECT_EQ(values(*read, rows), changed);
    EXPECT_EQ(attributeNames(*read), attributeNames(*model));

    // A copy holds the same values; an animation reference refers to a deep clone of the animation.
    const KXModel::Pointer copy = model->clone(false, false);
    EXPECT_STREQ(copy->className(), className);
    EXPECT_NE(copy->id(), model->id());
    std::vector<std::string> expected = changed;
    std::vector<std::string> copied = values(*copy, rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (std::string(rows[i].kind) == "KXAttributeAnimation") {
            EXPECT_NE(copied[i], expected[i]) << rows[i].name;
            EXPECT_NE(copied[i], "none") << rows[i].name;
            copied[i] = expected[i] = "animation";
        }
    }
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(attributeNames(*copy), attributeNames(*model));
}

// The model's attribute of that name and class, created (appended) when it has none yet, so that a
// test can give a referenced model a value whatever that model declares itself.
template <class A>
A* ensureAttribute(KXModel& model, const std::string& name)
{
    KXBaseAttribute* attribute = model.attribute(name);
    if (attribute != nullptr && attribute->typeId() == A::staticType()) {
        return static_cast<A*>(attribute);
    }
    return new A(name, &model, 0);
}

// A fresh store for each test, cleared again afterwards.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override { KXModelController::shared()->clear(); }
    void TearDown() override { KXModelController::shared()->clear(); }
    KXModelController* store() const { return KXModelController::shared(); }
};

} // namespace kxmodelchecks
