/*
 * Creates an autoreleased scene that reads the window size once, at init, so a later change of
 * that size is not followed.
 */
#include "engine/nodes/SGScene.h"

#include "engine/director/SGDirector.h"

namespace sg {

SGScene* SGScene::create() {
    SGScene* scene = new SGScene();
    scene->ignoreAnchorPointForPosition(true);
    scene->setAnchorPoint(SGPoint(0.5f, 0.5f));
    if (!scene->init()) {
        // Autorelease has not run yet, so this drops the creator's reference.
        scene->release();
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool SGScene::init() {
    SGDirector* director = SGDirector::sharedDirector();
    if (!director) {
        return false;
    }
    setContentSize(director->getWinSize());
    return true;
}

} // namespace sg
