#include "tools/sample_game/lib/SampleAdditions.h"

namespace kxsample {

void addLevelObjects(Builder& b, SampleParts& parts)
{
    (void)b;
    (void)parts;
}

} // namespace kxsample
