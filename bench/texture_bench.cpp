// Image-to-texture pixel conversion and PVR level parsing, per 1024 x 1024 picture.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/textures/SGTexturePVR.h"
#include "engine/textures/TexturePixelConversion.h"

namespace {

// Both benchmarks share this side, a power of two, so the halving in the PVR benchmark passes
// through every level down to 1 x 1.
constexpr std::uint32_t kSide = 1024;

void BM_ConvertImagePixels(benchmark::State& state) {
    const auto target = static_cast<sg::TexturePixelFormat>(state.range(0));
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        // 31 is odd, so the bytes run through all 256 values before repeating, every 64 pixels;
        // index 9 gives 279, stored as 23.
        rgba[i] = static_cast<std::uint8_t>(i * 31);
    }
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        sg::convertImagePixels(rgba.data(), static_cast<std::size_t>(kSide) * kSide, true, target, &out);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts source bytes, 4,194,304 per iteration whatever the target, so the formats' rates
    // compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(rgba.size()));
}
BENCHMARK(BM_ConvertImagePixels)
    ->Arg(sg::kTexturePixelFormatRGB565)
    ->Arg(sg::kTexturePixelFormatRGBA4444)
    ->Arg(sg::kTexturePixelFormatRGB5A1)
    ->Arg(sg::kTexturePixelFormatRGB888);

// Appends the low byte first whatever the host's byte order: 0x12 becomes 12 00 00 00.
void put32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void BM_ParsePVRv2Levels(benchmark::State& state) {
    std::uint64_t data = 0;
    // Sums 11 levels, 1024 down to 1; halving 1 gives 0, which ends the loop. At 4 bytes a pixel
    // that is 5,592,404 bytes.
    for (std::uint32_t side = kSide; side >= 1; side /= 2) {
        data += sg::SGTexturePVR::levelByteCount(sg::kTexturePixelFormatRGBA8888, side, side);
    }
    std::string file;
    // Thirteen values of 4 bytes make the 52 bytes that the first value states.
    for (std::uint32_t value : {52u, kSide, kSide, 0u, 0x12u, static_cast<std::uint32_t>(data), 32u, 0u, 0u, 0u, 0u,
                                0x21525650u, 1u}) {
        put32(file, value);
    }
    file.resize(file.size() + data);
    const sg::SGTexturePVR::Capabilities capabilities{false, false, false};
    for (auto _ : state) {
        // A new reader each time keeps one parse's state out of the next; its construction and
        // destruction are timed too.
        sg::SGTexturePVR reader;
        const bool parsed = reader.unpackPVRData(reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                                                 capabilities);
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_ParsePVRv2Levels);

}  // namespace

