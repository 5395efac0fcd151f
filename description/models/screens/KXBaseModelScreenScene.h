#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXTypedChildList.h"
#include "description/models/screens/KXModelLevelSection.h"
#include "description/models/screens/KXModelScreen.h"
#include "engine/math/SGPoint.h"
#include "engine/math/SGRect.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeFrameEdgeState;
class KXAttributePoint;
class KXAttributeRect;
class KXMessagePackMap;
class KXModelComponentDeletionThreshold;
class KXModelComponentForcedMovement;
class KXModelScreenScene;

// Attributes of a world: physics and gameplay values, camera and object frame, deletion margins.
// Keeps its level-section children (exactly KXModelLevelSection) in its section list and one
// forced-movement and one deletion-threshold component child (exact classes; the latest added wins)
// whose values take the place of its own. Answers the family operations as KXModelScreen.
class KXBaseModelScreenScene : public KXModelScreen {
public:
    explicit KXBaseModelScreenScene(const std::string& name);
    // The screen copy; the section list and both component links start empty and follow the
    // children as they are copied.
    KXBaseModelScreenScene(const KXBaseModelScreenScene& source);

    void childAdded(const Pointer& child) override;
    // A removed held component empties its link; another child of its class is not looked for.
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;
    // After the children are appended, each component link is set anew to the first child of its
    // exact class (empty when none).
    void unpackConnections(const KXMessagePackMap& map) override;
    void initConnectionWithDictionary(sg::SGDictionary* dictionary) override;
    // The children as KXModel copies them; a deep copy then gives the groups of every section but
    // the first init section the init section's characters of the same "Z Depth".
    void copyChildren(const KXModel& source, bool deep, bool registerCopies, bool silent) override;

    // A direct child of the world or of one of its level sections.
    bool contains(const Pointer& model) const override;
    // The world's own objects, then every level section's objects in section order.
    std::vector<std::shared_ptr<KXModelObject>> objects() const override;

    const std::vector<std::shared_ptr<KXModelLevelSection>>& levelSections() const { return m_levelSections.items(); }
    const std::shared_ptr<KXModelComponentForcedMovement>& forcedMovementComponent() const { return m_forcedMovement; }
    const std::shared_ptr<KXModelComponentDeletionThreshold>& deletionThresholdComponent() const
    {
        return m_deletionThreshold;
    }

    const sg::SGPoint& gravity() const;
    float timeWarp() const;
    float friction() const;
    float velocityDrag() const;
    float bounce() const;
    float scoreMultiplier() const;
    float gameDirection() const;
    float cameraSmooth() const;
    bool alignCameraBorders() const;
    const sg::SGRect& objectFrameRect() const;
    // "Object Frame State 1" to 4 for indexes 0 to 3; 0 (open) past them.
    int objectFrameState(std::size_t index) const;
    // The forced-movement component's "Froce Min", "Force Max", "Force Increase" when there is
    // one, else the world's own values.
    float gameSpeedMin() const;
    float gameSpeedMax() const;
    float speedIncrease() const;
    // The deletion-threshold component's values when there is one, else the world's own.
    float backDeletionThreshold() const;
    float sidesDeletionThreshold() const;

    // The first world (exactly KXModelScreenScene, store order) whose "Key" is the text; on a miss a
    // new world with that key is registered and returned. Never empty.
    static std::shared_ptr<KXModelScreenScene> sceneWithKey(const std::string& key);

protected:
    static const KXAttributeTable<KXBaseModelScreenScene>& attributeTable();

    KXAttributePoint* m_gravity = nullptr;
    KXAttributeFloat* m_timeWarp = nullptr;
    KXAttributeFloat* m_gameSpeedMin = nullptr;
    KXAttributeFloat* m_gameSpeedMax = nullptr;
    KXAttributeFloat* m_speedIncrease = nullptr;
    KXAttributeFloat* m_friction = nullptr;
    KXAttributeFloat* m_velocityDrag = nullptr;
    KXAttributeFloat* m_bounce = nullptr;
    KXAttributeFloat* m_scoreMultiplier = nullptr;
    KXAttributeFloat* m_gameDirection = nullptr;
    KXAttributeFloat* m_cameraSmooth = nullptr;
    KXAttributeBool* m_alignCameraBorders = nullptr;
    KXAttributeFloat* m_backDeletionThreshold = nullptr;
    KXAttributeFloat* m_sidesDeletionThreshold = nullptr;
    KXAttributeRect* m_objectFrameRect = nullptr;
    KXAttributeFrameEdgeState* m_objectFrameState1 = nullptr;
    KXAttributeFrameEdgeState* m_objectFrameState2 = nullptr;
    KXAttributeFrameEdgeState* m_objectFrameState3 = nullptr;
    KXAttributeFrameEdgeState* m_objectFrameState4 = nullptr;

private:
    void findComponents();

    KXTypedChildList<KXModelLevelSection, false> m_levelSections;
    std::shared_ptr<KXModelComponentForcedMovement> m_forcedMovement;
    std::shared_ptr<KXModelComponentDeletionThreshold> m_deletionThreshold;
};
