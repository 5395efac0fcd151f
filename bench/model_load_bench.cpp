// Loading a generated game archive of 10,000 models: the incremental two-phase load (time per model
// and in total) next to the raw work underneath it, unzipping and msgpack-decoding the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "description/attributes/KXAttribute.h"
#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeString.h"
#include "description/attributes/KXBaseAttributeModel.h"
#include "description/attributes/KXMessagePackReader.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/store/KXArchivePassword.h"
#include "description/store/KXArchiveReader.h"
#include "description/store/KXArchiveSettings.h"
#include "description/store/KXModelController.h"
#include "tools/archive_writer/lib/ArchiveWriter.h"

namespace {

constexpr std::size_t kModels = 10000;
// Handed to the writer as its models-per-entry setting. 10,000 models at 100 per entry come to
// about 100 entries.
constexpr std::size_t kModelsPerEntry = 100;

class BenchModel;

class BenchReference : public KXBaseAttributeModel<BenchModel> {
    KX_ATTRIBUTE_CLASS(BenchReference)

public:
    BenchReference(const std::string& name, KXAttributeOwner* owner, int flags = 0)
        : KXBaseAttributeModel<BenchModel>(name, owner, flags)
    {
    }
    BenchReference(const std::string& name, KXAttributeOwner* owner, const BenchReference& source)
        : KXBaseAttributeModel<BenchModel>(name, owner, source)
    {
    }
};

// A model with a number, a text, an output and an input port and a reference.
class BenchModel : public KXModel {
public:
    KX_DECLARE_STATIC_TYPE(BenchModel)

    explicit BenchModel(const std::string& name)
        : KXModel(name)
    {
        // Each attribute gets this model as its owner. The raw pointers kept below give the
        // benchmark typed access without a lookup by name.
        speed = new KXAttributeFloat("Speed", this);
        title = new KXAttributeString("Title", this);
        out = new KXAttribute("Out", this);
        out->setConnectionKind(KXAttributeConnectionOutput, true);
        in = new KXAttribute("In", this);
        in->setConnectionKind(KXAttributeConnectionInput, true);
        target = new BenchReference("Target", this);
    }
    // A copy would hold the same raw attribute pointers, whose owner is the source model.
    BenchModel(const BenchModel&) = delete;

    // setSelf needs the finished shared_ptr, so it can't run in the constructor. Make models here:
    // calling the constructor directly skips that step.
    static std::shared_ptr<BenchModel> create()
    {
        auto model = std::make_shared<BenchModel>("Bench");
        model->setSelf(model);
        return model;
    }
    const char* className() const override { return "BenchModel"; }
    KXTypeId typeId() const override { return staticType(); }
    bool isKindOf(KXTypeId type) const override { return type == staticType() || KXModel::isKindOf(type); }
    // Both flags are ignored and the result is a fresh model, with no values, target or
    // connections carried over.
    Pointer clone(bool, bool) override { return create(); }

    KXAttributeFloat* speed = nullptr;
    KXAttributeString* title = nullptr;
    KXAttribute* out = nullptr;
    KXAttribute* in = nullptr;
    BenchReference* target = nullptr;
};

struct BenchArchive {
    std::string path;
    std::vector<std::string> names;
    // Destroying any BenchArchive deletes the file at its path, a copy included, so callers should
    // hold the shared instance by reference.
    ~BenchArchive() { std::remove(path.c_str()); }
};

// Writes the archive once per process.
const BenchArchive& benchArchive()
{
    // The first benchmark to ask runs this, ahead of its timed loop. The static lives until the
    // process exits, when its destructor removes the file.
    static const BenchArchive archive = [] {
        KXModelController* store = KXModelController::shared();
        // The name matches className(), and the factory goes through create() so that loaded
        // models have setSelf done too.
        store->registerClass("BenchModel", [] { return KXModel::Pointer(BenchModel::create()); });
        kxtools::ArchiveWriter writer;
        writer.addModel(KXModelGeneralSettings::shared());
        std::vector<std::shared_ptr<BenchModel>> models;
        for (std::size_t i = 0; i < kModels; ++i) {
            auto model = BenchModel::create();
            model->speed->setValue(static_cast<float>(i), true);
            model->title->setValue("model " + std::to_string(i), true);
            // Links the models in a chain: model 5 targets model 4, and model 4's out port
            // connects to model 5's in port. Model 0 has no target, which leaves 9,999 references
            // and 9,999 connections, some of them between models of different entries.
            if (!models.empty()) {
                model->target->setValue(models.back(), true);
                models.back()->out->connect(model->in, true);
            }
            models.push_back(model);
            writer.addModel(model);
        }
        writer.setModelsPerEntry(kModelsPerEntry);
        BenchArchive result;
        // The process id keeps benchmark processes running at the same time from sharing a file.
        result.path = "/tmp/kx_model_load_bench_" + std::to_string(::getpid()) + ".pkg";
        writer.writeArchive(result.path);
        for (const auto& entry : writer.entries()) {
            result.names.push_back(entry.first);
        }
        // Gives up this vector's hold on the source models before the store is cleared, so it
        // doesn't keep them alive alongside the loaded ones.
        models.clear();
        store->clear();
        return result;
    }();
    return archive;
}

void BM_IncrementalLoad(benchmark::State& state)
{
    const BenchArchive& archive = benchArchive();
    KXModelController* store = KXModelController::shared();
    store->setArchiveMode(true);
    const std::string& key = KXArchiveSettings::keyText();
    store->loadStartup(archive.path, key);
    for (auto _ : state) {
        // Part of the timed work: it drops what the previous iteration loaded.
        store->clear();
        std::size_t steps = 0;
        // Ends when a call returns true or the store reports failure; without the second test, a
        // failed load that never returned true would loop forever. The finishing call isn't
        // counted, so five calls give steps = 4.
        while (!store->loadNextFromArchive(key) && !store->loadFailed()) {
            ++steps;
        }
        // Also catches a load that ended by failing. Leaving by break still reaches the cleanup
        // after the loop, which the shared store needs.
        if (store->getModels<BenchModel>().size() != kModels) {
            state.SkipWithError("incomplete load");
            break;
        }
        benchmark::DoNotOptimize(steps);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kModels));
    // Inverted rate, so it reads as time per model: 3 iterations in 0.6 s are 50,000 models a
    // second, shown as 20 microseconds.
    state.counters["per_model"] =
        benchmark::Counter(static_cast<double>(kModels), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
    store->closeArchive();
    store->clear();
}
BENCHMARK(BM_IncrementalLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RawUnzipAndDecode(benchmark::State& state)
{
    const BenchArchive& archive = benchArchive();
    const std::string& key = KXArchiveSettings::keyText();
    for (auto _ : state) {
        // Opened anew in each iteration, so opening the archive counts in the time. No store or
        // model is involved.
        KXArchiveReader reader(archive.path);
        std::size_t objects = 0;
        for (const std::string& name : archive.names) {
            if (name == "Keys.pack") {
                continue;
            }
            unsigned char* bytes = nullptr;
            std::size_t size = 0;
            {
                // The block ends the password's life once the entry is read, before decoding
                // starts.
                const KXArchivePassword password(key);
                reader.readFile(name, &bytes, &size, password.text());
            }
            std::size_t offset = 0;
            // An entry holds objects back to back. unpack must advance offset past the one it
            // decoded, or this loop would not end.
            while (offset < size) {
                msgpack::object_handle handle =
                    KXMessagePackReader::unpack(reinterpret_cast<const char*>(bytes), size, offset);
                benchmark::DoNotOptimize(handle.get().type);
                ++objects;
            }
            // The buffer from readFile belongs to this loop and is freed once per entry.
            delete[] bytes;
        }
        benchmark::DoNotOptimize(objects);
    }
    // Counts models rather than decoded objects, so both benchmarks divide by the same 10,000.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kModels));
    state.counters["per_model"] =
        benchmark::Counter(static_cast<double>(kModels), benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawUnzipAndDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
