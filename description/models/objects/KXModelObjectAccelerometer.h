#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectManipulator.h"
#include "engine/math/SGSize.h"

namespace sg {
class SGDictionary;
}

class KXAttributeStringList;

// The settings of the single tilt control: "Control Type" (move or lean) and "Active Axes" (for
// moving). Reads its maps with the root model's readers only; 60 x 60 by default.
class KXModelObjectAccelerometer : public KXModelObjectManipulator {
    KX_MODEL_FAMILY(KXModelObjectAccelerometer, KXModelObjectManipulator, "")

public:
    explicit KXModelObjectAccelerometer(const std::string& name);
    KXModelObjectAccelerometer(const KXModelObjectAccelerometer& source);

    // Exactly the root model's reading and change hook.
    void unpack(const KXMessagePackMap& map) override;
    void initWithDictionary(sg::SGDictionary* dictionary) override;
    void attributeChanged(KXBaseAttribute* attribute, KXAttributeChangeKind kind) override;
    // 60 x 60 at any time.
    sg::SGSize defaultSize(float time) const override;

    const std::string& controlType() const;
    const std::string& activeAxes() const;
    // "Control Type" is "kControlTypeMove" (else the tilt leans the characters).
    bool movesCharacters() const;

protected:
    KXAttributeStringList* m_controlType = nullptr;
    KXAttributeStringList* m_activeAxes = nullptr;

private:
    static const KXAttributeTable<KXModelObjectAccelerometer>& attributeTable();
};
