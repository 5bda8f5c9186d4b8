/*
 * Creates and destroys a tuning system, clearing its name and every step.
 */
#include "music/system.h"

TSystem::TSystem(TMusic* owner, int32_t id) : TMusicObject(owner, id)
{
    Clear();
}

TSystem::~TSystem()
{
    Clear();
}

void TSystem::Clear()
{
    Name.clear();
    for (auto& step : Tuning)
        step = 0.0;
}
