#pragma once

// One-dimensional gradient noise over 256 lattice gradients. The tables are built from rand() on the
// first call (so the sequence depends on the generator's seed at that moment); the result is 0 at
// every integer x and lies within [-1, 1] for x >= -4096. Main thread only (no locking).
double gradientNoise(double x);

// Forgets the tables so that the next call builds them again from the current rand() state (tests).
void resetGradientNoiseTables();
