#pragma once

#include <string>

// The name of the scene the screens controller shows now, as the score and checkpoint stores ask for
// it; the screens controller installs the query. Without one the name is empty. Main thread only.
class KXPCurrentSceneName {
public:
    using Query = std::string (*)();

    static void setQuery(Query query);
    static bool hasQuery();
    // The installed query; null for none.
    static Query query();
    static std::string get();
};
