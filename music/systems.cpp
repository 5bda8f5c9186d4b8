/*
 * Starts the collection cleared and then adds its default item; AddItem appends a system and
 * returns its index.
 */
#include "music/systems.h"

TSystems::TSystems(TMusic* owner) : TMusicCollection(owner)
{
    Clear();
    AddDefaultItem();
}

int32_t TSystems::AddItem(int32_t id)
{
    TMusicCollection::Items.push_back(std::make_unique<TSystem>(Owner, id));
    return static_cast<int32_t>(TMusicCollection::Items.size()) - 1;
}
