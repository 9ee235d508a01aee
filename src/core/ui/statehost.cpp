/*
 * Keeps one global host pointer, not owned, null until set.
 */
#include "statehost.h"

namespace {
StateHost *g_host = nullptr;
}

StateHost *StateHost::current()
{
    return g_host;
}

void StateHost::setCurrent(StateHost *host)
{
    g_host = host;
}
