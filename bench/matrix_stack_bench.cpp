// Per-node matrix work of a frame: push, transform, multiply and pop on the modelview stack.
#include <benchmark/benchmark.h>

#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"

using namespace sg;

namespace {

// One visit of `depth` nested nodes, each pushing, moving, rotating and popping.
void BM_NodeVisitMatrixWork(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    Mat4 local;
    Mat4::translation(&local, 3.0f, 4.0f, 0.0f);
    matrixStackSelect(MatrixModeModelview);
    for (auto _ : state) {
        for (int i = 0; i < depth; ++i) {
            matrixStackPush();
            matrixStackMultiply(&local);
            matrixStackRotate(15.0f, 0.0f, 0.0f, 1.0f);
        }
        for (int i = 0; i < depth; ++i) {
            matrixStackPop();
        }
    }
    Mat4 top;
    matrixStackGet(MatrixModeModelview, &top);
    benchmark::DoNotOptimize(top);
    state.SetItemsProcessed(state.iterations() * depth);
}
BENCHMARK(BM_NodeVisitMatrixWork)->Arg(8)->Arg(64)->Arg(256);

void BM_Inverse(benchmark::State& state) {
    Mat4 m;
    Mat4::perspective(&m, 60.0f, 1.775f, 0.1f, 1108.0f);
    Mat4 out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Mat4::inverse(&out, &m));
    }
}
BENCHMARK(BM_Inverse);

} // namespace
