#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "description/attributes/KXAttributeTable.h"
#include "description/models/KXTypedChildList.h"
#include "description/models/objects/KXModelCompound.h"
#include "description/models/objects/KXModelObject.h"

class KXAttributeBool;
class KXAttributeFloat;
class KXAttributeInt;
class KXAttributeSound;
class KXAttributeString;
class KXAttributeStringList;
class KXModelScreen;
class KXModelSound;

// Attributes of an interface screen: its key, advertising, music and animation lengths; keeps its
// placed-object children (every kind of KXModelObject) in its object list and two showing counters
// that the screen layer writes (never stored). Answers the family operations as KXModelCompound.
class KXBaseModelScreen : public KXModelCompound {
public:
    // Asks the persisted progress whether the player removed the ads; none installed answers false.
    using RemoveAdsQuery = bool (*)();

    explicit KXBaseModelScreen(const std::string& name);
    // The compound copy with both counters; the object list starts empty and fills as the children
    // are copied.
    KXBaseModelScreen(const KXBaseModelScreen& source);

    void childAdded(const Pointer& child) override;
    void childRemoved(const Pointer& child) override;
    void allChildrenRemoved() override;

    // Whether the model is a direct child of the screen.
    virtual bool contains(const Pointer& model) const;
    // A new list of the screen's objects in the order they were added; changing it leaves the
    // screen unchanged.
    virtual std::vector<std::shared_ptr<KXModelObject>> objects() const;

    const std::string& key() const;
    const std::string& adBanner() const;
    const std::string& adInterstitial() const;
    // The frequencies truncated toward zero (saturating at the int limits, NaN as 0).
    int adBannerFreq() const;
    int adInterstitialsFreq() const;
    // The sound behind "Music", empty when unset.
    std::shared_ptr<KXModelSound> music() const;
    // Links "Music" to the sound and notifies.
    void setMusic(const std::shared_ptr<KXModelSound>& sound);
    bool loopMusic() const;
    bool stopBGMOnDeath() const;
    bool idleAnimationLoop() const;
    bool muted() const;
    int openAnimationFrames() const;
    int idleAnimationFrames() const;
    int closeAnimationFrames() const;

    // Showings counted against the frequencies; written by the screen layer.
    std::int32_t bannerCounter() const { return m_bannerCounter; }
    void setBannerCounter(std::int32_t counter) { m_bannerCounter = counter; }
    std::int32_t interstitialCounter() const { return m_interstitialCounter; }
    void setInterstitialCounter(std::int32_t counter) { m_interstitialCounter = counter; }

    // The banner rule: false with ads removed (nothing counted); otherwise counts the showing (never
    // resetting the counter) and answers true once the counter has reached the banner frequency and
    // the banner is not "kNoAds".
    bool shouldShowBanner();

    // The first interface screen (exactly KXModelScreen, store order) holding the model as a direct
    // child; empty when none does.
    static std::shared_ptr<KXModelScreen> screenWithChild(const Pointer& model);
    // The first interface screen (exactly KXModelScreen, store order) whose "Key" is the text; on a
    // miss a new screen with that key is registered and returned. Never empty.
    static std::shared_ptr<KXModelScreen> screenWithKey(const std::string& key);

    // The progress query of the banner rule (null: ads never removed).
    static void setRemoveAdsQuery(RemoveAdsQuery query);
    static bool hasRemoveAdsQuery();
    // The installed query; null for none.
    static RemoveAdsQuery removeAdsQuery();

protected:
    static const KXAttributeTable<KXBaseModelScreen>& attributeTable();

    KXAttributeString* m_key = nullptr;
    KXAttributeStringList* m_adBanner = nullptr;
    KXAttributeStringList* m_adInterstitial = nullptr;
    KXAttributeFloat* m_adBannerFreq = nullptr;
    KXAttributeFloat* m_adInterstitialsFreq = nullptr;
    KXAttributeSound* m_music = nullptr;
    KXAttributeBool* m_loopMusic = nullptr;
    KXAttributeBool* m_stopBGMOnDeath = nullptr;
    KXAttributeStringList* m_backgroundScene = nullptr;
    KXAttributeBool* m_idleAnimationLoop = nullptr;
    KXAttributeInt* m_openAnimationFrames = nullptr;
    KXAttributeInt* m_idleAnimationFrames = nullptr;
    KXAttributeInt* m_closeAnimationFrames = nullptr;
    KXAttributeBool* m_muted = nullptr;

private:
    KXTypedChildList<KXModelObject, true> m_objects;
    std::int32_t m_bannerCounter = 0;
    std::int32_t m_interstitialCounter = 0;
};
