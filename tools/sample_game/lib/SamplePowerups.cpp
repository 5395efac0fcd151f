#include "tools/sample_game/lib/SampleAdditions.h"

namespace kxsample {

void addPowerups(Builder& b, SampleParts& parts)
{
    (void)b;
    (void)parts;
}

} // namespace kxsample
