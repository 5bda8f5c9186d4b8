/*
 * Builds the instrument collection with its default item; on each addition, instrument 0 gets the
 * built-in sine wave on key 0 when that key has no data.
 */
#include "music/instruments.h"

#include "music/kernel_settings.h"

TInstruments::TInstruments(TMusic* owner) : TMusicCollection(owner)
{
    Clear();
    AddDefaultItem();
}

int32_t TInstruments::AddItem(int32_t id)
{
    TMusicCollection::Items.push_back(std::make_unique<TInstrument>(Owner, id));
    const auto index = static_cast<int32_t>(TMusicCollection::Items.size()) - 1;
    TInstrument* first = Items(0);
    TSampleSlot& slot = first->Slots[0];
    if (!slot.Wave.Data) {
        slot.Wave.SamplesPerSec = SampleRate;
        slot.Wave.SampleBits = BitsPerSample;
        slot.Wave.ChannelCount = Channels;
        first->SetSample(0, DefaultWave, DefaultWaveFrames);
    }
    return index;
}
