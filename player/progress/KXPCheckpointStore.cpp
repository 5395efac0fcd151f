/*
 * Holds one checkpoint record per scene name and converts the table to and from text. Callers
 * change records in place through current() or entry(), and serialize() later picks up whatever
 * they hold. clear() and deserialize() drop all records, so pointers obtained earlier must be
 * fetched again afterwards.
 */
#include "player/progress/KXPCheckpointStore.h"

#include <cmath>

#include "player/progress/KXPCurrentSceneName.h"
#include "player/progress/KXPNumberText.h"
#include "player/progress/KXPStoredRecord.h"

KXPCheckpointStore::Map& KXPCheckpointStore::map()
{
    static Map* const checkpoints = new Map();
    return *checkpoints;
}

KXPCheckpoint* KXPCheckpointStore::current()
{
    const std::string name = KXPCurrentSceneName::get();
    // The empty name is kept out of the table here, because deserialize() would skip such a
    // record.
    return name.empty() ? nullptr : &entry(name);
}

KXPCheckpoint& KXPCheckpointStore::entry(const std::string& name)
{
    // Adding other scenes does not invalidate the returned reference, since unordered_map elements
    // stay in place on a rehash.
    return map()[name];
}

const KXPCheckpointStore::Map& KXPCheckpointStore::entries()
{
    return map();
}

void KXPCheckpointStore::clear()
{
    map().clear();
}

std::string KXPCheckpointStore::serialize()
{
    std::string out;
    for (const auto& [name, checkpoint] : map()) {
        // The order here is the stored format and must match the pointer list in deserialize().
        const float figures[] = {checkpoint.position.x, checkpoint.position.y, checkpoint.cameraOffset.x,
                                 checkpoint.cameraOffset.y, checkpoint.placementDistance};
        std::string values;
        bool finite = true;
        for (const float figure : figures) {
            finite = finite && std::isfinite(figure);
            // The space after each figure also separates the last one from the section id:
            // position (12.5, 3), no camera offset, distance 300 and section 4 give "12.5 3 0 0
            // 300 4".
            values += KXPNumberText::general8(static_cast<double>(figure)) + " ";
        }
        if (!finite) {
            // No place to resume from: the scene reads back as having no checkpoint.
            continue;
        }
        if (!out.empty()) {
            out += ";";
        }
        out += KXPStoredRecord::write(name, values + std::to_string(checkpoint.sectionId));
    }
    return out;
}

void KXPCheckpointStore::deserialize(const std::string& text)
{
    map().clear();
    for (const std::string& record : KXPStoredRecord::records(text)) {
        std::string name;
        std::string values;
        KXPStoredRecord::read(record, name, values);
        if (name.empty()) {
            continue;
        }
        KXPCheckpoint checkpoint;
        const char* at = values.c_str();
        float* const floats[] = {&checkpoint.position.x, &checkpoint.position.y, &checkpoint.cameraOffset.x,
                                 &checkpoint.cameraOffset.y, &checkpoint.placementDistance};
        bool reading = true;
        bool finite = true;
        for (float* field : floats) {
            bool figureFinite = true;
            // After the first figure that fails to parse, the && stops further reads, so the
            // remaining fields keep their defaults: "10 20" sets the position alone.
            reading = reading && KXPNumberText::readFloat(at, *field, figureFinite);
            finite = finite && figureFinite;
        }
        int section = -1;
        // Tried only after five figures were read, so a section id is not taken from a shortened
        // record's wrong place.
        if (reading && KXPNumberText::readInt(at, section)) {
            checkpoint.sectionId = section;
        }
        // A figure that is not finite leaves no place to resume from: the record keeps the defaults.
        map().emplace(name, finite ? checkpoint : KXPCheckpoint());
    }
}
