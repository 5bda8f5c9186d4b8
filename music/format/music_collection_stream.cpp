#include "music/music_collection.h"

#include "music/format/stream_values.h"

#include <cstdint>

namespace {

// Every collection holds at least one item.
constexpr int32_t MinStoredItems = 1;

} // namespace

void TMusicCollection::SaveToStream(TStream& stream)
{
    TMusicObject::SaveToStream(stream);
    WriteValue(stream, static_cast<int32_t>(Items.size()));
    for (auto& item : Items)
        item->SaveToStream(stream);
}

// Clear runs through the virtual call, so the track collection resets the
// sequencer too.
void TMusicCollection::LoadFromStream(TStream& stream)
{
    Clear();
    TMusicObject::LoadFromStream(stream);
    const auto count = ReadValue<int32_t>(stream);
    CheckRange(count, MinStoredItems, INT32_MAX);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = AddItem(-1);
        GetItem(index)->LoadFromStream(stream);
    }
}
