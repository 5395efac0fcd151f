/*
 * Computes smooth pseudo-random values along a line by blending the slopes of the two nearest
 * lattice points. The first call fills shared tables, which later calls only read until a reset.
 */
#include "player/objects/KXPGradientNoise.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int kLattice = 256;
constexpr int kTableSize = kLattice + kLattice + 2;

struct NoiseTables {
    int permutation[kTableSize] = {};
    double gradients[kTableSize] = {};
    bool built = false;
};

NoiseTables& tables()
{
    static NoiseTables instance;
    return instance;
}

double randomGradient()
{
    return static_cast<double>((std::rand() % 512) - 256) / 256.0;
}

void buildTables(NoiseTables& t)
{
    for (int i = 0; i < kLattice; ++i) {
        t.permutation[i] = i;
        t.gradients[i] = randomGradient();
        // Five more draws keep the generator's sequence as the table layout expects.
        for (int unused = 0; unused < 5; ++unused) {
            (void)randomGradient();
        }
    }
    // Swapping only moves entries, so 0 to 255 each still occur once and stay valid gradient
    // indices.
    for (int i = kLattice - 1; i > 0; --i) {
        const int j = std::rand() % kLattice;
        const int kept = t.permutation[i];
        t.permutation[i] = t.permutation[j];
        t.permutation[j] = kept;
    }
    // Must run upwards: k = 256 reads entry 256, which k = 0 wrote.
    for (int k = 0; k < kLattice + 2; ++k) {
        t.permutation[kLattice + k] = t.permutation[k];
        t.gradients[kLattice + k] = t.gradients[k];
    }
    t.built = true;
}

} // namespace

double gradientNoise(double x)
{
    NoiseTables& t = tables();
    if (!t.built) {
        buildTables(t);
    }
    // Keeps x >= -4096 non-negative, where the int cast rounds down; 4096 is a multiple of 256, so
    // the lattice stays aligned.
    const double shifted = x + 4096.0;
    // Far outside the int range the lattice index would be undefined: such inputs answer 0.
    if (!std::isfinite(shifted) || std::fabs(shifted) >= 2147483520.0) {
        return 0.0;
    }
    const int i = static_cast<int>(shifted);
    const int b0 = i & (kLattice - 1);
    const int b1 = (i + 1) & (kLattice - 1);
    const double r0 = shifted - i;
    const double r1 = r0 - 1.0;
    // Eases the blend: x = 0.25 gives r0 = 0.25 and s = 0.0625 * 2.5 = 0.15625.
    const double s = r0 * r0 * (3.0 - 2.0 * r0);
    const double u = r0 * t.gradients[t.permutation[b0]];
    const double v = r1 * t.gradients[t.permutation[b1]];
    return u + s * (v - u);
}

void resetGradientNoiseTables()
{
    tables().built = false;
}
