/*
 * Splits the event text of a control-driven component once, at construction, and afterwards
 * matches input senders against the control name found there.
 */
#include "player/objects/KXComponentControlEvent.h"

#include <memory>
#include <vector>

#include "description/models/objects/KXModelObjectButtonControl.h"
#include "description/models/objects/KXModelObjectButtonSwitch.h"
#include "description/models/objects/KXModelObjectSwipeControl.h"
#include "description/store/KXModel.h"
#include "player/objects/KXObjectModelHolder.h"

KXComponentControlEvent::KXComponentControlEvent(const std::string& text)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    // The third field takes the whole rest, dashes included: "kButton-Jump-0-x" has mode "0-x".
    // "kSwipe-2" ends after two fields, so "2" is both control name and mode. Empty text gives one
    // empty field.
    while (fields.size() < 3) {
        const std::string::size_type dash = text.find('-', start);
        if (dash == std::string::npos || fields.size() == 2) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, dash - start));
        start = dash + 1;
    }
    m_kind = fields.size() > 0 ? fields[0] : std::string();
    m_controlName = fields.size() > 1 ? fields[1] : std::string();
    m_mode = fields.size() > 2 ? fields[2] : m_controlName;
}

bool KXComponentControlEvent::accepts(sg::SGObject* sender) const
{
    if (!sender) {
        return false;
    }
    const std::shared_ptr<KXModel> model = KXObjectModelHolder::modelOf(sender);
    if (!model) {
        return false;
    }
    const KXTypeId type = model->typeId();
    // Ids are compared for equality, so a model derived from one of these classes is refused.
    if (type != KXModelObjectButtonControl::staticType() && type != KXModelObjectButtonSwitch::staticType() &&
        type != KXModelObjectSwipeControl::staticType()) {
        return false;
    }
    return model->name() == m_controlName;
}
