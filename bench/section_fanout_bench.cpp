// One level section of K unit objects (1,000 to 16,000) that all share one obstacle asset: loading the
// game's model entries (every object refers to the asset and is a child of the section; the entries
// are unzipped once beforehand) and placing the section on the game field through the creation
// queue, 20 objects a call. "per_object" is the time per object; it stays flat when every step is
// linear in K. BM_RawSection is the bare work underneath for the same K in the same binary:
// msgpack-decoding the same entries, then one engine node and one Box2D body per object, so the
// "per_object" figures can be read as a ratio.
// Needs the offscreen video driver.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "bench/HeadlessDirector.h"
#include "description/attributes/KXBaseAttribute.h"
#include "description/attributes/KXMessagePackReader.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/store/KXArchivePassword.h"
#include "description/store/KXArchiveReader.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGPoolManager.h"
#include "engine/base/SGString.h"
#include "engine/director/SGDirector.h"
#include "engine/nodes/SGNode.h"
#include "engine/nodes/SGScene.h"
#include "player/screens/KXPGameFieldCamera.h"
#include "player/screens/KXPRuntimeConnections.h"
#include "player/screens/KXPScreenScene.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

namespace {

constexpr std::size_t kModelsPerEntry = 100;

// A headless window and the director, made once for the process.
void ensureDirector()
{
    kxbench::ensureHeadlessDirector();
    // No loading screen runs here: the section is placed straight away (again harmlessly).
    KXPRuntimeConnections::install(nullptr);
}

void setText(const KXModel::Pointer& model, const char* key, const std::string& text)
{
    sg::SGDictionary* form = sg::SGDictionary::create();
    form->setObject(sg::SGString::create(text), "value");
    model->attribute(key)->initWithDictionary(form);
}

void refer(const KXModel::Pointer& model, const char* key, const KXModel::Pointer& target)
{
    sg::SGDictionary* form = sg::SGDictionary::create();
    form->setObject(sg::SGString::create(std::to_string(target->id())), "value");
    model->attribute(key)->initConnectionWithDictionary(form);
}

// The archive and its model entries read out once (unzipped and decrypted), attribute entries and
// connection entries apart, so that the measured load is the store's own work.
struct SectionArchive {
    std::string path;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::pair<std::string, std::string>> connections;
    ~SectionArchive() { std::remove(path.c_str()); }
};

// The archive of a world holding one section of `objects` units of one asset; written once per size.
const SectionArchive& sectionArchive(std::size_t objects)
{
    static std::map<std::size_t, std::unique_ptr<SectionArchive>> archives;
    std::unique_ptr<SectionArchive>& archive = archives[objects];
    if (archive) {
        return *archive;
    }
    KXModelController* store = KXModelController::shared();
    store->clear();
    kxtools::ArchiveWriter writer;
    writer.addModel(KXModelGeneralSettings::shared());
    auto make = [&](const char* className, const std::string& name) {
        KXModel::Pointer model = store->createModel(className);
        store->addModel(model, -1);
        model->setName(name);
        writer.addModel(model);
        return model;
    };
    const KXModel::Pointer asset = make("KXModelAssetObstacle", "Block");
    const KXModel::Pointer world = make("KXModelScreenScene", "World");
    setText(world, "Key", "World");
    const KXModel::Pointer section = make("KXModelLevelSection", "Long");
    setText(section, "Width", std::to_string(objects * 20));
    world->addChild(section, true);
    for (std::size_t i = 0; i < objects; ++i) {
        const KXModel::Pointer unit = make("KXModelObjectAssetUnit", "Block " + std::to_string(i));
        refer(unit, "Asset", asset);
        setText(unit, "Position", "{" + std::to_string(i * 20) + ", 100}");
        section->addChild(unit, true);
    }
    writer.setModelsPerEntry(kModelsPerEntry);
    archive = std::make_unique<SectionArchive>();
    archive->path = "/tmp/kx_section_fanout_bench_" + std::to_string(::getpid()) + "_" + std::to_string(objects) + ".pkg";
    writer.writeArchive(archive->path);
    KXArchiveReader reader(archive->path);
    const std::string& key = KXArchiveSettings::keyText();
    for (const auto& entry : writer.entries()) {
        const std::string& name = entry.first;
        if (name == "Keys.pack" || name.rfind("KXModelGeneralSettings", 0) == 0) {
            continue;
        }
        unsigned char* bytes = nullptr;
        std::size_t size = 0;
        {
            const KXArchivePassword password(key);
            reader.readFile(name, &bytes, &size, password.text());
        }
        const bool connections = name.find(".connections.") != std::string::npos;
        (connections ? archive->connections : archive->attributes)
            .emplace_back(name, std::string(reinterpret_cast<const char*>(bytes), size));
        delete[] bytes;
    }
    store->clear();
    return *archive;
}

// The emptied store's start-up load (key dictionary and settings) from the archive; not measured.
void startLoad(const SectionArchive& archive)
{
    KXModelController* store = KXModelController::shared();
    store->setArchiveMode(true);
    store->clear();
    store->loadStartup(archive.path, KXArchiveSettings::keyText());
    store->closeArchive();
}

// Every model entry into the store: the attributes of all, then the connections of all.
void loadModels(const SectionArchive& archive)
{
    KXModelController* store = KXModelController::shared();
    for (const auto& entry : archive.attributes) {
        store->loadData(reinterpret_cast<const unsigned char*>(entry.second.data()), entry.second.size(), 0, entry.first);
    }
    for (const auto& entry : archive.connections) {
        store->loadData(reinterpret_cast<const unsigned char*>(entry.second.data()), entry.second.size(), 1, entry.first);
    }
}

// The whole load; false when the section did not come out with every object.
bool load(const SectionArchive& archive, std::size_t objects)
{
    startLoad(archive);
    loadModels(archive);
    const auto sections = KXModelController::shared()->getModels<KXModelLevelSection>();
    return sections.size() == 1 && sections.front()->objects().size() == objects;
}

// Builds the world's game scene and places its section until every object is made; the number made.
std::size_t place()
{
    sg::SGScene* built = KXPScreenScene::createScene("World");
    if (built == nullptr) {
        return 0;
    }
    built->retain();
    auto* scene = static_cast<KXPScreenScene*>(built->getChildByTag(0));
    const auto sections = KXModelController::shared()->getModels<KXModelLevelSection>();
    if (sections.empty()) {
        built->release();
        return 0;
    }
    const std::size_t before = scene->camera()->getChildrenCount();
    scene->addLevelSection(sections.front(), 0.0f);
    while (!scene->processObjectCreationQueue()) {
    }
    const std::size_t made = scene->camera()->getChildrenCount() - before;
    built->release();
    sg::SGPoolManager::sharedPoolManager()->pop();
    return made;
}

void perObject(benchmark::State& state, std::size_t objects)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * objects));
    state.counters["per_object"] = benchmark::Counter(
        static_cast<double>(objects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Loading the archive: the unit connections (every object refers to the one asset) and the section's
// connections (every object a child of the section) grow with K.
void BM_SectionLoad(benchmark::State& state)
{
    ensureDirector();
    const auto objects = static_cast<std::size_t>(state.range(0));
    const SectionArchive& archive = sectionArchive(objects);
    for (auto _ : state) {
        state.PauseTiming();
        startLoad(archive);
        state.ResumeTiming();
        loadModels(archive);
        state.PauseTiming();
        const auto sections = KXModelController::shared()->getModels<KXModelLevelSection>();
        if (sections.size() != 1 || sections.front()->objects().size() != objects) {
            state.SkipWithError("incomplete load");
            break;
        }
        // Emptying the store is not part of loading.
        KXModelController::shared()->clear();
        state.ResumeTiming();
    }
    perObject(state, objects);
    KXModelController::shared()->clear();
}
BENCHMARK(BM_SectionLoad)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Placing the loaded section: the creation queue serves 20 objects a call until the section is done.
void BM_SectionPlace(benchmark::State& state)
{
    ensureDirector();
    const auto objects = static_cast<std::size_t>(state.range(0));
    if (!load(sectionArchive(objects), objects)) {
        state.SkipWithError("load failed");
        return;
    }
    for (auto _ : state) {
        if (place() != objects) {
            state.SkipWithError("not every object was placed");
            break;
        }
    }
    perObject(state, objects);
    KXModelController::shared()->clear();
}
BENCHMARK(BM_SectionPlace)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bare work of the same size: unzip and decode the entries, then one node under a parent and one
// static body per object.
void BM_RawSection(benchmark::State& state)
{
    ensureDirector();
    const auto objects = static_cast<std::size_t>(state.range(0));
    const SectionArchive& archive = sectionArchive(objects);
    for (auto _ : state) {
        std::size_t decoded = 0;
        for (const auto* entries : {&archive.attributes, &archive.connections}) {
            for (const auto& entry : *entries) {
                std::size_t offset = 0;
                while (offset < entry.second.size()) {
                    msgpack::object_handle handle =
                        KXMessagePackReader::unpack(entry.second.data(), entry.second.size(), offset);
                    benchmark::DoNotOptimize(handle.get().type);
                    ++decoded;
                }
            }
        }
        auto* parent = new sg::SGNode();
        b2World world(b2Vec2(0.0f, -10.0f));
        for (std::size_t i = 0; i < objects; ++i) {
            auto* node = new sg::SGNode();
            node->setPosition(sg::SGPoint(static_cast<float>(i) * 20.0f, 100.0f));
            parent->addChild(node, 0, static_cast<int>(i));
            node->release();
            b2BodyDef definition;
            definition.position.Set(static_cast<float>(i) * 0.2f, 1.0f);
            definition.enabled = false;
            world.CreateBody(&definition);
        }
        benchmark::DoNotOptimize(decoded);
        parent->release();
    }
    perObject(state, objects);
}
BENCHMARK(BM_RawSection)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
