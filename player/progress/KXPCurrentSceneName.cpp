/*
 * Forwards each request for the scene name to one replaceable function pointer and keeps no copy,
 * so the answer is as fresh as the query makes it.
 */
#include "player/progress/KXPCurrentSceneName.h"

namespace {

KXPCurrentSceneName::Query g_query = nullptr;

} // namespace

void KXPCurrentSceneName::setQuery(Query query)
{
    g_query = query;
}

bool KXPCurrentSceneName::hasQuery()
{
    return g_query != nullptr;
}

KXPCurrentSceneName::Query KXPCurrentSceneName::query()
{
    return g_query;
}

std::string KXPCurrentSceneName::get()
{
    return g_query ? g_query() : std::string();
}
