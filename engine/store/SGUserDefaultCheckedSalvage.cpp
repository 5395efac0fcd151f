#include "engine/store/SGUserDefaultCheckedSalvage.h"

#include <algorithm>

#include "engine/store/SGUserDefaultCheckedPlaces.h"
#include "engine/store/SGUserDefaultCheckedReading.h"
#include "engine/store/SGUserDefaultFormat.h"

namespace sg {
namespace userdefaults {

// A walk from the header in which each entry stands on its own: taken when its check holds, else
// mended by its own check, else stepped over by its own lengths; only where none of these works is the
// next entry searched for byte by byte, so bytes inside a value the walk mended or stepped over are
// never read as entries.
std::size_t salvageChecked(const std::string& bytes, SGUserDefaultStore::Entries& out,
                           std::vector<std::string>* undecided) {
    if (undecided) {
        undecided->clear();
    }
    const CheckedPlaces places(bytes);
    CheckedReading reading;
    // The furthest end the lengths of a damaged entry the walk searched past give, where they land on
    // an entry that reads or on the trailer (a line whose lengths lead nowhere readable is only a line).
    std::size_t insideEnd = 0;
    std::size_t at = headerEnd(bytes);
    while (at < bytes.size() && !trailerAt(bytes, at)) {
        CheckedReadEntry entry;
        std::size_t end = 0;
        if (places.whole(at, entry, end) || places.mend(at, &entry, end)) {
            reading.add(std::move(entry), at < insideEnd);
            at = end;
            continue;
        }
        end = places.stepOver(at);
        if (end == 0) {
            const std::size_t reach = places.lengthsEnd(at);
            std::size_t landing = 0;
            if (reach != 0 && (trailerAt(bytes, reach) || places.readsAt(reach, landing))) {
                insideEnd = std::max(insideEnd, reach);
            }
            end = places.search(at + 1);
            reading.cutShort();
        }
        reading.startRun();
        at = end;
    }
    if (at < bytes.size()) {
        reading.reachTrailer();
    }
    return reading.keep(out, undecided);
}

} // namespace userdefaults
} // namespace sg
