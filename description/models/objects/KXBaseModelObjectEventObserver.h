#pragma once

#include <cstdint>
#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/objects/KXModelObject.h"
#include "engine/math/SGSize.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeStringList;
class KXAttributeUInt;

// Attributes of an observer that watches a game event ("Event Type") and then leads its screen along
// the graph port named after its "Name"; 60 x 60 by default.
class KXBaseModelObjectEventObserver : public KXModelObject {
public:
    explicit KXBaseModelObjectEventObserver(const std::string& name);
    KXBaseModelObjectEventObserver(const KXBaseModelObjectEventObserver& source);

    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    const std::string& eventType() const;
    float limitNumber() const;
    float playsBeforeRedirect() const;
    // Milliseconds of "kTimeout".
    std::uint32_t time() const;
    const std::string& function() const;
    bool pauseCurrentWorld() const;

    // The world's restart operation when the observer leads into it: 10 for "kStartKeepScores", 0 for
    // "kStartCheckpointButton", 14 for anything else.
    int restartOperation() const;
    // "Plays Before Redirect" truncated and saturated.
    int playsBeforeRedirectCount() const;
    // "kSecondPlay" with that many earlier showings of the screen: "Plays Before Redirect" <= showings.
    bool isSecondPlayDue(int showings) const;
    // "kRequestReview": with p = playsBeforeRedirectCount(), (p 0: showings; p -1: 0; else showings
    // mod p) equals "Plays Before Redirect" - 1.
    bool isReviewDue(int showings) const;

protected:
    KXAttributeStringList* m_eventType = nullptr;
    KXAttributeFloat* m_limitNumber = nullptr;
    KXAttributeFloat* m_playsBeforeRedirect = nullptr;
    KXAttributeUInt* m_time = nullptr;
    KXAttributeStringList* m_function = nullptr;
    KXAttributeBool* m_pauseCurrentWorld = nullptr;

private:
    static const KXAttributeTable<KXBaseModelObjectEventObserver>& attributeTable();
};
