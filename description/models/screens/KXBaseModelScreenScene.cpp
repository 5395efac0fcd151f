#include "description/models/screens/KXBaseModelScreenScene.h"

KXBaseModelScreenScene::KXBaseModelScreenScene(const std::string& name)
    : KXModelScreen(name)
{
}

KXBaseModelScreenScene::KXBaseModelScreenScene(const KXBaseModelScreenScene& source)
    : KXModelScreen(source)
{
}

void KXBaseModelScreenScene::childAdded(const Pointer& child)
{
    KXModelScreen::childAdded(child);
    m_levelSections.childAdded(child);
}

void KXBaseModelScreenScene::childRemoved(const Pointer& child)
{
    KXModelScreen::childRemoved(child);
    m_levelSections.childRemoved(child);
}

void KXBaseModelScreenScene::allChildrenRemoved()
{
    KXModelScreen::allChildrenRemoved();
    m_levelSections.clear();
}

std::vector<std::shared_ptr<KXModelObject>> KXBaseModelScreenScene::objects() const
{
    std::vector<std::shared_ptr<KXModelObject>> result = KXModelScreen::objects();
    for (const std::shared_ptr<KXModelLevelSection>& section : m_levelSections.items()) {
        result.insert(result.end(), section->objects().begin(), section->objects().end());
    }
    return result;
}
