#pragma once

// The result of reading one entry or file of the game description.
enum KXModelLoadResult : int {
    KXModelLoadResultLoaded = 0,      // the data, possibly empty, was parsed
    KXModelLoadResultMissing = 1,     // the entry or file does not exist
    KXModelLoadResultUnreadable = 2,  // no archive is open, or the file cannot be read (last error set)
};
