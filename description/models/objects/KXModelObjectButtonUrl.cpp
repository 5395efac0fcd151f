#include "description/models/objects/KXModelObjectButtonUrl.h"

#include "description/attributes/KXAttributeString.h"
#include "description/models/KXModelHelpers.h"
#include "description/models/objects/KXLinkValidation.h"

const KXAttributeTable<KXModelObjectButtonUrl>& KXModelObjectButtonUrl::attributeTable()
{
    static const KXAttributeTable<KXModelObjectButtonUrl> table = {
        kxAttribute(&KXModelObjectButtonUrl::m_url, "URL"),
    };
    return table;
}

KXModelObjectButtonUrl::KXModelObjectButtonUrl(const std::string& name)
    : KXModelObjectButton(name)
{
    attributeTable().create(*this);
}

KXModelObjectButtonUrl::KXModelObjectButtonUrl(const KXModelObjectButtonUrl& source)
    : KXModelObjectButton(source)
{
    attributeTable().rebind(*this);
}

const std::string& KXModelObjectButtonUrl::url() const
{
    return kxTextOf(m_url);
}

bool KXModelObjectButtonUrl::hasOpenableUrl() const
{
    return KXLinkValidation::isWebAddress(url());
}
