#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <msgpack.hpp>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXAttributeBool.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeInt.h"
#include "description/attributes/KXAttributeObject.h"
#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeSize.h"
#include "description/attributes/KXAttributeSound.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXAttributeStringList.h"
#include "description/attributes/KXMessagePackMap.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/objects/KXModelObject.h"
#include "description/models/resources/KXModelSound.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "tests/support/TempDir.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

namespace {

KXModelController* store()
{
    return KXModelController::shared();
}

// A msgpack object as text with every map's entries sorted, so that equal maps read equal.
std::string canonical(const msgpack::object& object)
{
    std::ostringstream out;
    if (object.type == msgpack::type::MAP) {
        std::vector<std::string> entries;
        for (std::uint32_t i = 0; i < object.via.map.size; ++i) {
            entries.push_back(canonical(object.via.map.ptr[i].key) + ":" + canonical(object.via.map.ptr[i].val));
        }
        std::sort(entries.begin(), entries.end());
        out << "{";
        for (const std::string& entry : entries) {
            out << entry << ",";
        }
        out << "}";
    } else if (object.type == msgpack::type::ARRAY) {
        out << "[";
        for (std::uint32_t i = 0; i < object.via.array.size; ++i) {
            out << canonical(object.via.array.ptr[i]) << ",";
        }
        out << "]";
    } else {
        out << object;
    }
    return out.str();
}

// Both entries of the model in canonical form, with the installed key dictionary.
std::string entriesOf(KXModel& model)
{
    msgpack::zone zone;
    KXMessagePackMap attributes(zone);
    model.pack(attributes);
    KXMessagePackMap connections(zone);
    model.packConnections(connections);
    return canonical(attributes.toObject()) + "\n" + canonical(connections.toObject());
}

// Gives every plain attribute a value other than its default (within its range).
void changeValues(KXModel& model, int seed)
{
    model.setName(std::string(model.className()) + " #" + std::to_string(seed));
    const float f = 1.25f + static_cast<float>(seed);
    for (KXBaseAttribute* attribute : model.attributes()) {
        const KXTypeId type = attribute->typeId();
        if (type == KXAttributeFloat::staticType()) {
            auto* a = static_cast<KXAttributeFloat*>(attribute);
            a->setValue(a->value() + f, true);
        } else if (type == KXAttributeInt::staticType()) {
            auto* a = static_cast<KXAttributeInt*>(attribute);
            a->setValue(a->value() + seed + 1, true);
        } else if (type == KXAttributeBool::staticType()) {
            auto* a = static_cast<KXAttributeBool*>(attribute);
            a->setValue(!a->value(), true);
        } else if (type == KXAttributeString::staticType() || type == KXAttributeStringList::staticType()) {
            if (attribute != model.nameAttribute()) {
                static_cast<KXAttributeString*>(attribute)->setValue(attribute->name() + " text", true);
            }
        } else if (type == KXAttributePoint::staticType()) {
            auto* a = static_cast<KXAttributePoint*>(attribute);
            a->setValue(sg::SGPoint(a->value().x + f, a->value().y - f), true);
        } else if (type == KXAttributeSize::staticType()) {
            static_cast<KXAttributeSize*>(attribute)->setValue(sg::SGSize(f, 2 * f), true);
        } else if (type == KXAttributeRect::staticType()) {
            static_cast<KXAttributeRect*>(attribute)->setValue(sg::SGRect(f, -f, 3 * f, 4 * f), true);
        }
    }
}

template <class A>
A* typed(const KXModel& model, const std::string& name)
{
    KXBaseAttribute* attribute = model.attribute(name);
    return attribute != nullptr && attribute->typeId() == A::staticType() ? static_cast<A*>(attribute) : nullptr;
}

void link(KXModel& from, const std::string& port, KXModel& to)
{
    KXBaseAttribute* output = from.attribute(port);
    if (output == nullptr) {
        output = new KXAttribute(port, &from);
        output->setConnectionKind(KXAttributeConnectionOutput, true);
    }
    output->connect(to.attribute("Load"), true);
}

} // namespace

TEST(EveryClassRoundTrip, AnArchiveOfEveryRegisteredClassLoadsBackTheSame)
{
    kxtest::TempDir temp;
    store()->clear();
    std::map<std::string, KXModel::Pointer> byClass;
    int seed = 0;
    for (const std::string& className : store()->classNames()) {
        KXModel::Pointer model = className == "KXModelGeneralSettings"
                                     ? KXModel::Pointer(KXModelGeneralSettings::shared())
                                     : store()->createModel(className);
        ASSERT_TRUE(model) << className;
        changeValues(*model, ++seed);
        byClass[className] = model;
    }
    static_cast<KXAttributeString*>(byClass["KXModelGeneralSettings"]->attribute("User ID"))->setValue("every", true);

    // Children, model references and graph links between the classes.
    KXModel& screen = *byClass.at("KXModelScreen");
    screen.addChild(byClass.at("KXModelObjectLabel"), true);
    screen.addChild(byClass.at("KXModelObjectButton"), true);
    typed<KXAttributeSound>(screen, "Music")
        ->setValue(std::static_pointer_cast<KXModelSound>(byClass.at("KXModelSound")), true);
    KXModel& section = *byClass.at("KXModelLevelSection");
    section.addChild(byClass.at("KXModelObject"), true);
    section.addChild(byClass.at("KXModelObjectAsset"), true);
    section.addChild(byClass.at("KXModelLinker"), true);
    KXModel& linker = *byClass.at("KXModelLinker");
    typed<KXAttributeObject>(linker, "Object A")
        ->setValue(std::static_pointer_cast<KXModelObject>(byClass.at("KXModelObject")), true);
    typed<KXAttributeObject>(linker, "Object B")
        ->setValue(std::static_pointer_cast<KXModelObject>(byClass.at("KXModelObjectAsset")), true);
    KXModel& world = *byClass.at("KXModelScreenScene");
    world.addChild(byClass.at("KXModelLevelSection"), true);
    world.addChild(byClass.at("KXModelComponentForcedMovement"), true);
    byClass.at("KXNodeUI")->addChild(byClass.at("KXModelScreen"), true);
    byClass.at("KXNodeScene")->addChild(byClass.at("KXModelScreenScene"), true);
    link(*byClass.at("KXNodeUIStart"), "Load", *byClass.at("KXNodeUI"));
    link(*byClass.at("KXNodeUI"), "Play", *byClass.at("KXNodeScene"));
    link(*byClass.at("KXNodeScene"), "UI", *byClass.at("KXNodeUI"));

    // Everything the store holds: the models made above, their children and the models that their
    // shape, animation and sprite references show (some classes make their own).
    std::vector<KXModel::Pointer> models;
    for (const std::string& className : store()->classNames()) {
        const KXModel::List registered = store()->getModels(byClass.at(className)->typeId());
        models.insert(models.end(), registered.begin(), registered.end());
    }
    if (std::find(models.begin(), models.end(), byClass.at("KXModelGeneralSettings")) == models.end()) {
        models.push_back(byClass.at("KXModelGeneralSettings"));
    }
    kxtools::ArchiveWriter writer;
    writer.addModels(models).setModelsPerEntry(3);
    const std::string path = temp.file("every.pkg");
    writer.writeArchive(path);
    store()->clear();

    store()->setArchiveMode(true);
    store()->loadStartup(path, KXArchiveSettings::keyText());
    store()->clear();
    std::uint64_t lastProgress = 0;
    bool done = false;
    for (int i = 0; i < 10000 && !done && !store()->loadFailed(); ++i) {
        done = store()->loadNextFromArchive(KXArchiveSettings::keyText());
        EXPECT_GE(store()->loadingProgress(), lastProgress);
        lastProgress = store()->loadingProgress();
    }
    ASSERT_FALSE(store()->loadFailed()) << store()->lastError();
    ASSERT_TRUE(done);
    EXPECT_EQ(store()->loadingProgress(), 100u);

    for (const KXModel::Pointer& original : models) {
        SCOPED_TRACE(original->className());
        const KXModel::Pointer loaded = store()->getModel(original->id());
        ASSERT_TRUE(loaded);
        EXPECT_NE(loaded, original);
        EXPECT_STREQ(loaded->className(), original->className());
        EXPECT_EQ(loaded->name(), original->name());
        EXPECT_EQ(entriesOf(*loaded), entriesOf(*original));
        ASSERT_EQ(loaded->children().size(), original->children().size());
        for (std::size_t i = 0; i < loaded->children().size(); ++i) {
            EXPECT_EQ(loaded->children()[i]->id(), original->children()[i]->id());
        }
    }
    for (const auto& entry : byClass) {
        EXPECT_EQ(store()->getModels(entry.second->typeId()).size(),
                  static_cast<std::size_t>(std::count_if(models.begin(), models.end(), [&](const KXModel::Pointer& m) {
                      return m->typeId() == entry.second->typeId();
                  })))
            << entry.first;
    }
    store()->closeArchive();
    store()->clear();
}
