/*
 * Builds and resets the track collection. Construction starts from a cleared collection and adds
 * one default item, and Clear resets the sequencer positions and reports the owner's state before
 * emptying the items.
 */
#include "music/tracks.h"

#include "music/music.h"

TTracks::TTracks(TMusic* owner) : TMusicCollection(owner)
{
    Clear();
    AddDefaultItem();
}

TTracks::~TTracks()
{
    Clear();
}

void TTracks::Clear()
{
    Position = 0;
    LastClock = 0;
    LivePosition = 0;
    LiveClock = 0;
    SectionCount = 0;
    ChordKeys = 0;
    if (Owner && Owner->OnStateChange)
        Owner->OnStateChange(this, Owner->State);
    TMusicCollection::Clear();
}

int32_t TTracks::AddItem(int32_t id)
{
    TMusicCollection::Items.push_back(std::make_unique<TTrack>(Owner, id));
    const auto index = static_cast<int32_t>(TMusicCollection::Items.size()) - 1;
    Items(index)->Channel = static_cast<uint16_t>(index < 9 ? index : index + 1);
    return index;
}
