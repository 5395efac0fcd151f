/*
 * Keeps one score entry per scene, plus one under the empty name, and converts them to and from
 * text. Sessions live in the current figures, which are stored only inside a saved copy.
 * deserialize() therefore carries them over from the old table unless told to reset them. It picks
 * the reader by the version text, and the older-format reader can still hand over to the current
 * one when the records turn out longer.
 */
#include "player/progress/KXPScoreStore.h"

#include <algorithm>

#include "description/attributes/KXNumericCast.h"
#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPNumberText.h"
#include "player/progress/KXPStoredRecord.h"

namespace {

// Stands in the text for the empty name, since both readers skip records that have no name.
const char kGlobalName[] = "<kxp_score_global>";

// Reads numbers one after the other; after the first that does not parse every read gives 0.
class NumberReader {
public:
    // Keeps a pointer into the string's buffer, so the string must outlive the reader and stay
    // unchanged.
    explicit NumberReader(const std::string& text) : m_at(text.c_str()) {}

    // A figure that is not finite is missing: it reads as 0 and the reading goes on.
    float nextFloat()
    {
        float value = 0.0f;
        bool finite = true;
        // The && makes a failure permanent: the cursor cannot be trusted to stand at the right
        // field after it. A non-finite figure returns true and leaves value at 0.
        m_ok = m_ok && KXPNumberText::readFloat(m_at, value, finite);
        return m_ok ? value : 0.0f;
    }
    std::int32_t nextInt()
    {
        int value = 0;
        m_ok = m_ok && KXPNumberText::readInt(m_at, value);
        return m_ok ? value : 0;
    }
    // The saved-copy marker: 1 true, 0 false; any other number stops the reading.
    bool nextMarker()
    {
        const std::int32_t value = nextInt();
        // A marker such as 7 means the fields are out of step, and what follows could not be
        // assigned to the right members.
        if (m_ok && value != 0 && value != 1) {
            m_ok = false;
        }
        return m_ok && value == 1;
    }

private:
    const char* m_at;
    bool m_ok = true;
};

template <class T, class Read>
void readValue(KXPScoreValue<T>& value, Read read, NumberReader& reader)
{
    // Must mirror writeValue(): best, total, marker, then three more numbers if the marker is 1.
    // "100 250 1 40 90 210" gives best 100, total 250 and a copy of 40, 90, 210.
    value.best = read();
    value.total = read();
    if (reader.nextMarker()) {
        typename KXPScoreValue<T>::Copy& copy = value.savedCopy();
        copy.current = read();
        copy.best = read();
        copy.total = read();
    }
}

template <class T>
void carryCurrent(KXPScoreValue<T>& value, T current)
{
    // Best and total are raised so that neither lies below the running session: best 30 and total
    // 50 with current 40 become 40 and 50.
    value.current = current;
    value.best = std::max(value.best, current);
    value.total = std::max(value.total, current);
}

void carrySession(KXPScoreEntry& entry, const std::string& name, const KXPScoreStore::Map& before)
{
    const auto found = before.find(name);
    // A scene the old table did not know keeps the default current of its new entry.
    if (found == before.end()) {
        return;
    }
    carryCurrent(entry.distance, found->second.distance.current);
    carryCurrent(entry.points, found->second.points.current);
    carryCurrent(entry.coins, found->second.coins.current);
}

// The sum of a whole-number value's current over the named entries, taken wide so that the order of
// the map cannot matter, then held at the int limits.
std::int32_t sessionSum(const KXPScoreStore::Map& scores, KXPScoreValue<std::int32_t> KXPScoreEntry::*value)
{
    long long sum = 0;
    for (const auto& [name, entry] : scores) {
        // The entry under the empty name belongs to no scene and is left out of the session.
        if (!name.empty()) {
            sum += (entry.*value).current;
        }
    }
    return kxSaturatingNarrow<std::int32_t>(sum);
}

std::string floatText(float value)
{
    return KXPNumberText::finiteGeneral8(value);
}

std::string intText(std::int32_t value)
{
    return std::to_string(value);
}

template <class T, class Write>
void writeValue(std::string& out, const KXPScoreValue<T>& value, Write write)
{
    // Each value ends without a space, so serialize() puts one between values. The marker tells
    // the reader whether three more numbers follow.
    out += write(value.best) + " " + write(value.total) + " ";
    if (!value.saved) {
        out += "0";
        return;
    }
    out += "1 " + write(value.saved->current) + " " + write(value.saved->best) + " " + write(value.saved->total);
}

template <class T>
void resetValue(KXPScoreValue<T>& value, bool bestAndTotal)
{
    value.current = T();
    if (bestAndTotal) {
        value.best = T();
        value.total = T();
    }
    // The copy's current is zeroed whatever bestAndTotal says, so it keeps no session figure from
    // before the reset.
    value.savedCopy().current = T();
}

} // namespace

KXPScoreStore::Map& KXPScoreStore::map()
{
    static Map* const scores = [] {
        Map* made = new Map();
        made->max_load_factor(1.0f);
        return made;
    }();
    return *scores;
}

KXPScoreEntry& KXPScoreStore::entry(const std::string& name)
{
    return map()[name];
}

KXPScoreEntry& KXPScoreStore::current()
{
    // While no scene name is known this is the entry under the empty name, so callers get a usable
    // reference in that case too.
    return entry(KXPCurrentSceneName::get());
}

const KXPScoreStore::Map& KXPScoreStore::entries()
{
    return map();
}

void KXPScoreStore::reset(bool distance, bool points, bool coins, bool bestAndTotal)
{
    // With no kind chosen there is nothing to reset, whatever bestAndTotal says.
    if (!distance && !points && !coins) {
        return;
    }
    for (auto& [name, scores] : map()) {
        if (distance) {
            resetValue(scores.distance, bestAndTotal);
        }
        if (points) {
            resetValue(scores.points, bestAndTotal);
        }
        if (coins) {
            resetValue(scores.coins, bestAndTotal);
        }
    }
}

float KXPScoreStore::sessionDistance()
{
    float sum = 0.0f;
    for (const auto& [name, scores] : map()) {
        if (!name.empty()) {
            sum += scores.distance.current;
        }
    }
    return sum;
}

std::int32_t KXPScoreStore::sessionPoints()
{
    return sessionSum(map(), &KXPScoreEntry::points);
}

std::int32_t KXPScoreStore::sessionCoins()
{
    return sessionSum(map(), &KXPScoreEntry::coins);
}

void KXPScoreStore::clear()
{
    map().clear();
}

std::string KXPScoreStore::serialize()
{
    std::string out;
    for (const auto& [name, scores] : map()) {
        if (!out.empty()) {
            out += ";";
        }
        std::string values;
        writeValue(values, scores.distance, floatText);
        values += " ";
        writeValue(values, scores.points, intText);
        values += " ";
        writeValue(values, scores.coins, intText);
        // Without saved copies a record carries nine numbers, for example "100 250 0 5 9 0 2 3 0"
        // for distance, points and coins; each saved copy adds three.
        out += KXPStoredRecord::write(name.empty() ? std::string(kGlobalName) : name, values);
    }
    return out;
}

void KXPScoreStore::deserialize(const std::string& version, const std::string& text, bool resetCurrent)
{
    // An empty version does not prove the older format, so readOlderFormat() checks the records
    // themselves.
    if (!version.empty()) {
        readCurrentFormat(text, resetCurrent);
    } else {
        readOlderFormat(text, resetCurrent);
    }
}

void KXPScoreStore::readCurrentFormat(const std::string& text, bool resetCurrent)
{
    // Left empty on a reset, so carrySession() finds no scene in it and the current figures stay
    // at their defaults.
    Map before;
    if (!resetCurrent) {
        before = map();
    }
    map().clear();
    for (const std::string& piece : KXPStoredRecord::records(text)) {
        std::string name;
        std::string rest;
        KXPStoredRecord::read(piece, name, rest);
        if (name.empty()) {
            continue;
        }
        // Follows the test for an empty name; the other way round the global entry would be
        // skipped.
        if (name == kGlobalName) {
            name.clear();
        }
        KXPScoreEntry scores;
        NumberReader reader(rest);
        // The three calls share one reader and its cursor, so their order must be the one
        // serialize() writes.
        readValue(scores.distance, [&reader] { return reader.nextFloat(); }, reader);
        readValue(scores.points, [&reader] { return reader.nextInt(); }, reader);
        readValue(scores.coins, [&reader] { return reader.nextInt(); }, reader);
        // Runs after the stored figures are in, because it compares the session with the stored
        // best and total.
        carrySession(scores, name, before);
        // emplace keeps the first record when a name comes twice.
        map().emplace(name, std::move(scores));
    }
}

void KXPScoreStore::readOlderFormat(const std::string& text, bool resetCurrent)
{
    // Copied even on a reset, because the hand-over below needs the whole table back.
    const Map before = map();
    map().clear();
    for (const std::string& piece : KXPStoredRecord::records(text)) {
        std::string name;
        std::string rest;
        KXPStoredRecord::read(piece, name, rest);
        // An older record has six numbers and so five spaces between them, while a current one has
        // at least nine numbers and eight spaces. Six or more spaces therefore point to the
        // current format.
        if (std::count(rest.begin(), rest.end(), ' ') >= 6) {
            // Drops what was parsed so far and restores the old table, from which
            // readCurrentFormat() takes the session figures itself.
            map() = before;
            readCurrentFormat(text, resetCurrent);
            return;
        }
        if (name.empty()) {
            continue;
        }
        if (name == kGlobalName) {
            name.clear();
        }
        KXPScoreEntry scores;
        NumberReader reader(rest);
        // Here each value is just best and total, with no marker, so the numbers are read directly
        // instead of through readValue().
        scores.distance.best = reader.nextFloat();
        scores.distance.total = reader.nextFloat();
        scores.points.best = reader.nextInt();
        scores.points.total = reader.nextInt();
        scores.coins.best = reader.nextInt();
        scores.coins.total = reader.nextInt();
        if (!resetCurrent) {
            carrySession(scores, name, before);
        }
        map().emplace(name, std::move(scores));
    }
}
