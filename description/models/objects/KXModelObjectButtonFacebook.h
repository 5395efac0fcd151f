#pragma once

#include <string>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXModelFamily.h"
#include "description/models/objects/KXModelObjectButtonUrl.h"

class KXAttributeString;

// Button that opens a page of the social network by web address ("Facebook URL", the inherited "URL"
// renamed) and page id ("Facebook ID"); a kind of button, not of URL button. Both are data only:
// the runtime opens the page only when canOpenPage() is true.
class KXModelObjectButtonFacebook : public KXModelObjectButtonUrl {
    KX_MODEL_FAMILY(KXModelObjectButtonFacebook, KXModelObjectButton, "Facebook Button")

public:
    // The URL button, "URL" renamed "Facebook URL" (notifying), then "Facebook ID" after it.
    explicit KXModelObjectButtonFacebook(const std::string& name);
    // The URL-button copy; "Facebook URL" and "Facebook ID" re-bound by name and exact class.
    KXModelObjectButtonFacebook(const KXModelObjectButtonFacebook& source);

    const std::string& facebookID() const;
    // Both set, the address an http or https web address and the id made of [A-Za-z0-9._-].
    bool canOpenPage() const;

protected:
    KXAttributeString* m_facebookId = nullptr;

private:
    static const KXAttributeTable<KXModelObjectButtonFacebook>& attributeTable();
};
