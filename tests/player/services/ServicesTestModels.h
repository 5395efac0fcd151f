/*
 * Builds the model state that the service tests read, and steps the scheduler for them. The screen
 * and store helpers write into the shared model controller and general settings, so what they set
 * stays until a fixture's teardown clears it. Queued work runs only when a test steps frames, so
 * the test decides when an answer arrives.
 */
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "description/attributes/KXAttributeFloat.h"
#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelGeneralSettings.h"
#include "description/models/screens/KXModelScreen.h"
#include "description/store/KXModelController.h"
#include "engine/base/SGDictionary.h"
#include "engine/base/SGString.h"
#include "engine/director/SGDirector.h"
#include "engine/scheduling/SGScheduler.h"

namespace services_test {

// The fatal assertion leaves only this function: after a wrong name or attribute type the test is
// marked failed, but the caller carries on with its next line.
inline void setText(KXModel& model, const char* name, const std::string& text)
{
    auto* attribute = dynamic_cast<KXAttributeString*>(model.attribute(name));
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(text, true);
}

inline void setFloat(KXModel& model, const char* name, float value)
{
    auto* attribute = dynamic_cast<KXAttributeFloat*>(model.attribute(name));
    ASSERT_NE(attribute, nullptr) << name;
    attribute->setValue(value, true);
}

// A registered interface screen with its ad networks and frequencies.
inline std::shared_ptr<KXModelScreen> adScreen(const std::string& key, const std::string& banner,
                                               const std::string& interstitial, float bannerFreq = 1.0f,
                                               float interstitialFreq = 1.0f)
{
    auto screen = KXModelController::shared()->createModel<KXModelScreen>();
    setText(*screen, "Key", key);
    setText(*screen, "Ad Banner", banner);
    setText(*screen, "Ad Interstitial", interstitial);
    setFloat(*screen, "Ad Banner Freq.", bannerFreq);
    setFloat(*screen, "Ad Interstitials Freq.", interstitialFreq);
    return screen;
}

// Sets one per-store value of the game's store, creating the store's values when missing.
inline void setStoreValue(const std::string& name, const std::string& text)
{
    sg::SGDictionary* stores = KXModelGeneralSettings::shared()->platformSpecificValues();
    auto* values = dynamic_cast<sg::SGDictionary*>(stores->objectForKey("Apple iOS App Store"));
    // Later calls find the dictionary made here and add to it, so a test can set several names one
    // after another.
    if (!values) {
        values = sg::SGDictionary::create();
        stores->setObject(values, "Apple iOS App Store");
    }
    values->setObject(sg::SGString::create(text), name);
}

// Runs the given number of engine frames' worth of scheduler passes (main-thread queue included).
inline void runFrames(int frames)
{
    sg::SGScheduler* scheduler = sg::SGDirector::sharedDirector()->getScheduler();
    for (int i = 0; i < frames; ++i) {
        // Each pass is told that a sixtieth of a second went by, whatever the real time, so counts
        // of passes give the same result on a slow machine.
        scheduler->update(1.0f / 60.0f);
    }
}

} // namespace services_test
