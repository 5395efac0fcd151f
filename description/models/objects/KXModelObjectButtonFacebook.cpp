#include "description/models/objects/KXModelObjectButtonFacebook.h"

#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXLinkValidation.h"

namespace {

const char* const kFacebookUrl = "Facebook URL";

} // namespace

const KXAttributeTable<KXModelObjectButtonFacebook>& KXModelObjectButtonFacebook::attributeTable()
{
    static const KXAttributeTable<KXModelObjectButtonFacebook> table = {
        kxAdjust(&KXModelObjectButtonFacebook::m_url).rename(kFacebookUrl, false),
        kxAttribute(&KXModelObjectButtonFacebook::m_facebookId, "Facebook ID").then(kxInsertAfter(kFacebookUrl)),
    };
    return table;
}

KXModelObjectButtonFacebook::KXModelObjectButtonFacebook(const std::string& name)
    : KXModelObjectButtonUrl(name)
{
    attributeTable().create(*this);
}

KXModelObjectButtonFacebook::KXModelObjectButtonFacebook(const KXModelObjectButtonFacebook& source)
    : KXModelObjectButtonUrl(source)
{
    kxRebindAs(*this, m_url, kFacebookUrl);
    attributeTable().rebind(*this);
}

const std::string& KXModelObjectButtonFacebook::facebookID() const
{
    return kxTextOf(m_facebookId);
}

bool KXModelObjectButtonFacebook::canOpenPage() const
{
    return KXLinkValidation::isWebAddress(url()) && KXLinkValidation::isPageId(facebookID());
}
