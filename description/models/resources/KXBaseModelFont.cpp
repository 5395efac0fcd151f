/*
 * Derives a font file's path from the model's id under the controller's data path and builds a
 * bitmap-font label from that file.
 */
#include "description/models/resources/KXBaseModelFont.h"

#include "description/store/KXModelController.h"
#include "engine/labels/SGLabelBMFont.h"

std::string KXBaseModelFont::fontPath() const
{
    return KXModelController::shared()->dataPath() + "/fonts/KXModelFont_ID" + std::to_string(id()) + ".fnt";
}

sg::SGLabelBMFont* KXBaseModelFont::createLabel() const
{
    // The label's initialisation never releases the label itself, so this is its one owner.
    auto* label = new sg::SGLabelBMFont();
    // Kept in a local because the call below takes only a raw pointer into this string.
    const std::string path = fontPath();
    if (!label->initWithString("0", path.c_str(), -1.0f, sg::kTextAlignmentLeft, sg::SGPoint())) {
        label->release();
        return nullptr;
    }
    label->setAlignment(sg::kTextAlignmentLeft);
    label->setAnchorPoint(sg::SGPoint(0.0f, 0.5f));
    return label;
}
