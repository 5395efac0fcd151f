#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectButton.h"

class KXAttributeString;

// Button that opens a web address ("URL", after "Touch Emulation"). The address is data only: the
// runtime opens it only when hasOpenableUrl() is true.
class KXModelObjectButtonUrl : public KXModelObjectButton {
    KX_MODEL_FAMILY(KXModelObjectButtonUrl, KXModelObjectButton, "Url Button")

public:
    explicit KXModelObjectButtonUrl(const std::string& name);
    KXModelObjectButtonUrl(const KXModelObjectButtonUrl& source);

    // "URL" (for a social-page button the same attribute, called "Facebook URL").
    const std::string& url() const;
    // The address is an http or https web address.
    bool hasOpenableUrl() const;

protected:
    KXAttributeString* m_url = nullptr;

private:
    static const KXAttributeTable<KXModelObjectButtonUrl>& attributeTable();
};
