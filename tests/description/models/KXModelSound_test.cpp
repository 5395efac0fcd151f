/*
 * Checks that KXModelSound has an empty attribute table, can be packed and copied, and builds its
 * mp3 path from the data directory and its id.
 */
#include <gtest/gtest.h>

#include <memory>

#include "description/models/resources/KXModelSound.h"
#include "tests/description/models/ModelChecks.h"

using namespace kxmodelchecks;

namespace {

class SoundModelTest : public ModelTest {};

} // namespace

TEST_F(SoundModelTest, AttributesPackCopiesAndPath)
{
    auto sound = KXModelSound::create();
    EXPECT_STREQ(sound->className(), "KXModelSound");
    EXPECT_EQ(sound->name(), "");
    expectAttributeTable(*sound, {});
    installKeysOf({sound.get()});
    packRoundTrip(*sound);
    expectCopies(*sound);

    // Clearing the store and noting id 11 makes the next id 12, whatever ids the models above used
    // up.
    store()->clear();
    store()->noteModelId(11);
    store()->setDataDirectory("/games/demo");
    auto twelfth = KXModelSound::create();
    ASSERT_EQ(twelfth->id(), 12u);
    EXPECT_EQ(twelfth->soundPath(), "/games/demo/sounds/KXModelSound_ID12.mp3");
    store()->setDataDirectory("data");
}
