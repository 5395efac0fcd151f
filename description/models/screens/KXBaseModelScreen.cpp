#include "description/models/screens/KXBaseModelScreen.h"

KXBaseModelScreen::KXBaseModelScreen(const std::string& name)
    : KXModelCompound(name)
{
}

KXBaseModelScreen::KXBaseModelScreen(const KXBaseModelScreen& source)
    : KXModelCompound(source)
{
}

void KXBaseModelScreen::childAdded(const Pointer& child)
{
    KXModelCompound::childAdded(child);
    m_objects.childAdded(child);
}

void KXBaseModelScreen::childRemoved(const Pointer& child)
{
    KXModelCompound::childRemoved(child);
    m_objects.childRemoved(child);
}

void KXBaseModelScreen::allChildrenRemoved()
{
    KXModelCompound::allChildrenRemoved();
    m_objects.clear();
}

std::vector<std::shared_ptr<KXModelObject>> KXBaseModelScreen::objects() const
{
    return m_objects.items();
}
