#include "player/progress/KXPCheckpointStore.h"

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
    return name.empty() ? nullptr : &entry(name);
}

KXPCheckpoint& KXPCheckpointStore::entry(const std::string& name)
{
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
        if (!out.empty()) {
            out += ";";
        }
        const std::string values = KXPNumberText::general8(static_cast<double>(checkpoint.position.x)) + " " +
                                   KXPNumberText::general8(static_cast<double>(checkpoint.position.y)) + " " +
                                   KXPNumberText::general8(static_cast<double>(checkpoint.cameraOffset.x)) + " " +
                                   KXPNumberText::general8(static_cast<double>(checkpoint.cameraOffset.y)) + " " +
                                   KXPNumberText::general8(static_cast<double>(checkpoint.placementDistance)) + " " +
                                   std::to_string(checkpoint.sectionId);
        out += KXPStoredRecord::write(name, values);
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
        for (float* field : floats) {
            float value = 0.0f;
            reading = reading && KXPNumberText::readFloat(at, value);
            if (reading) {
                *field = value;
            }
        }
        int section = -1;
        if (reading && KXPNumberText::readInt(at, section)) {
            checkpoint.sectionId = section;
        }
        map().emplace(name, checkpoint);
    }
}
