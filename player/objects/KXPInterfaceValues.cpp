/*
 * Answers queries for displayed values with figures read at the moment of the call, so nothing
 * here is cached. The virtual methods form the default source; a subclass passed to setShared
 * replaces them for callers that go through shared().
 */
#include "player/objects/KXPInterfaceValues.h"

#include "description/store/KXModelController.h"
#include "player/progress/KXPScoreStore.h"
#include "player/progress/KXPSettingsController.h"

namespace {

KXPInterfaceValues* g_installed = nullptr;

template <class T>
KXPInterfaceValues::Figures figuresOf(const KXPScoreValue<T>& value)
{
    // Whatever number type T a score is kept in, it becomes a double here, so distance, points and
    // coins share one Figures type.
    return {static_cast<double>(value.current), static_cast<double>(value.best), static_cast<double>(value.total)};
}

KXPInterfaceValues::Entry entryOf(const KXPScoreEntry& entry)
{
    return {figuresOf(entry.distance), figuresOf(entry.points), figuresOf(entry.coins)};
}

} // namespace

KXPInterfaceValues::Entry KXPInterfaceValues::currentEntry() const
{
    return entryOf(KXPScoreStore::current());
}

KXPInterfaceValues::Entry KXPInterfaceValues::entry(const std::string& sceneName) const
{
    return entryOf(KXPScoreStore::entry(sceneName));
}

double KXPInterfaceValues::sessionDistance() const
{
    return KXPScoreStore::sessionDistance();
}

double KXPInterfaceValues::sessionPoints() const
{
    return KXPScoreStore::sessionPoints();
}

double KXPInterfaceValues::sessionCoins() const
{
    return KXPScoreStore::sessionCoins();
}

std::size_t KXPInterfaceValues::characterCount() const
{
    return KXPSettingsController::shared()->characters().size();
}

std::size_t KXPInterfaceValues::unlockedCharacterCount() const
{
    std::size_t unlocked = 0;
    for (const auto& character : KXPSettingsController::shared()->characters()) {
        // The map's value is the unlocked mark: three characters marked true, false, true give 2.
        unlocked += character.second ? 1 : 0;
    }
    return unlocked;
}

std::uint32_t KXPInterfaceValues::startSectionId() const
{
    return 0;
}

std::uint64_t KXPInterfaceValues::loadingProgress() const
{
    return KXModelController::shared()->loadingProgress();
}

KXPInterfaceValues* KXPInterfaceValues::shared()
{
    // Built on the first call and kept until the program ends, so the pointer stays valid after a
    // source is installed.
    static KXPInterfaceValues fallback;
    return g_installed ? g_installed : &fallback;
}

void KXPInterfaceValues::setShared(KXPInterfaceValues* values)
{
    // Not owned: install null before destroying the source, or shared() hands out a dangling
    // pointer.
    g_installed = values;
}
