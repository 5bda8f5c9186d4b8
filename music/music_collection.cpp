/*
 * Holds a collection's owned items: GetItem asks for the default item when the list is empty and
 * maps any out-of-range index to item 0, while CountOf counts all items or only those with a given
 * Id.
 */
#include "music/music_collection.h"

#include "music/music.h"

TMusicCollection::TMusicCollection(TMusic* owner) : TMusicObject(owner, -1) {}

TMusicCollection::~TMusicCollection()
{
    TMusicCollection::Clear();
}

void TMusicCollection::Clear()
{
    for (auto& item : Items)
        item.reset();
    Items.clear();
}

int32_t TMusicCollection::AddItem(int32_t)
{
    if (Owner)
        Owner->Modified = true;
    return -1;
}

void TMusicCollection::AddDefaultItem()
{
    const int32_t index = AddItem(0);
    // Moved in whole: assigning the literal makes GCC 12 warn of an overlap
    // that cannot happen (-Wrestrict inside std::string's replace).
    if (index >= 0)
        GetItem(index)->Name = std::string("-");
}

TMusicObject* TMusicCollection::GetItem(int32_t index)
{
    if (Items.empty())
        AddDefaultItem();
    // If AddItem added nothing, as the base class does, there is no item to return.
    if (Items.empty())
        return nullptr;
    if (index < 0 || index >= static_cast<int32_t>(Items.size()))
        index = 0;
    return Items[index].get();
}

int32_t TMusicCollection::CountOf(int32_t id) const
{
    if (id == -1)
        return static_cast<int32_t>(Items.size());
    int32_t count = 0;
    for (const auto& item : Items)
        if (item->Id == id)
            ++count;
    return count;
}
