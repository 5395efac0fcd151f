/*
 * Turns a sprite model's id into the names its picture is known by, and reaches the picture in two
 * separate ways. The frame name keys the shared sprite-frame cache for frames and ready sprites,
 * and it also forms the file paths that the texture lookup tries, effect before plain image. The
 * geometry comes from attributes that the table creates or re-binds, with zero constants standing
 * in when a member is null.
 */
#include "description/models/resources/KXBaseModelSprite.h"

#include "description/attributes/KXAttributePoint.h"
#include "description/attributes/KXAttributeRect.h"
#include "description/attributes/KXAttributeSize.h"
#include "description/store/KXModelController.h"
#include "engine/platform/SGFileUtils.h"
#include "engine/sprites/SGSprite.h"
#include "engine/sprites/SGSpriteFrameCache.h"
#include "engine/textures/SGTextureCache.h"

namespace {

// The geometry getters return references, so their fallbacks need storage that outlives the call;
// these constants provide it.
const sg::SGSize kNoSize;
const sg::SGRect kZeroRect;
const sg::SGPoint kNoOffset;

} // namespace

const KXAttributeTable<KXBaseModelSprite>& KXBaseModelSprite::attributeTable()
{
    static const KXAttributeTable<KXBaseModelSprite> table = {
        kxAttribute(&KXBaseModelSprite::m_size, "Size"),
        kxAttribute(&KXBaseModelSprite::m_sourceRect, "Source Rect"),
        kxAttribute(&KXBaseModelSprite::m_sourceSize, "SourceSize"),
        kxAttribute(&KXBaseModelSprite::m_offset, "Offset"),
    };
    return table;
}

KXBaseModelSprite::KXBaseModelSprite(const std::string& name)
    : KXModel(name)
{
    attributeTable().create(*this);
}

KXBaseModelSprite::KXBaseModelSprite(const KXBaseModelSprite& source)
    : KXModel(source)
{
    // The copy's member pointers start null, so they are bound here to its own attributes instead
    // of pointing into the source.
    attributeTable().rebind(*this);
}

std::string KXBaseModelSprite::imagePath() const
{
    return KXModelController::shared()->dataPath() + "/images/" + frameName() + ".png";
}

std::string KXBaseModelSprite::effectPath() const
{
    return KXModelController::shared()->dataPath() + "/effects/" + frameName() + ".png";
}

sg::SGTexture2D* KXBaseModelSprite::texture() const
{
    sg::SGTextureCache* cache = sg::SGTextureCache::sharedTextureCache();
    sg::SGFileUtils* files = sg::SGFileUtils::sharedFileUtils();
    const std::string effect = effectPath();
    // The cache is asked before the disk, so a texture already held under this key costs no file
    // check.
    if (sg::SGTexture2D* cached = cache->textureForKey(effect.c_str())) {
        return cached;
    }
    if (files->isFileExist(effect)) {
        // An effect file that exists but fails to load does not end the search; the plain image is
        // tried next.
        if (sg::SGTexture2D* loaded = cache->addImage(effect.c_str())) {
            return loaded;
        }
    }
    const std::string image = imagePath();
    if (sg::SGTexture2D* cached = cache->textureForKey(image.c_str())) {
        return cached;
    }
    if (!files->isFileExist(image)) {
        return nullptr;
    }
    return cache->addImage(image.c_str());
}

const sg::SGSize& KXBaseModelSprite::size() const
{
    return m_size != nullptr ? m_size->value() : kNoSize;
}

const sg::SGRect& KXBaseModelSprite::sourceRect() const
{
    return m_sourceRect != nullptr ? m_sourceRect->value() : kZeroRect;
}

const sg::SGSize& KXBaseModelSprite::sourceSize() const
{
    return m_sourceSize != nullptr ? m_sourceSize->value() : kNoSize;
}

const sg::SGPoint& KXBaseModelSprite::offset() const
{
    return m_offset != nullptr ? m_offset->value() : kNoOffset;
}

std::string KXBaseModelSprite::frameName() const
{
    return "KXModelSprite_ID" + std::to_string(id());
}

sg::SGSpriteFrame* KXBaseModelSprite::spriteFrame() const
{
    return sg::SGSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frameName().c_str());
}

sg::SGSprite* KXBaseModelSprite::createSprite() const
{
    // Checking the frame first means createWithSpriteFrameName is not called for a name the cache
    // lacks.
    if (spriteFrame() == nullptr) {
        return nullptr;
    }
    sg::SGSprite* sprite = sg::SGSprite::createWithSpriteFrameName(frameName().c_str());
    if (sprite != nullptr) {
        sprite->setAnchorPoint(sg::SGPoint(0.5f, 0.5f));
    }
    return sprite;
}
