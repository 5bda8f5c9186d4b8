/*
 * Keeps the section table and each queue's list of waiting sections. SetSection adds or renames
 * records by id, and FindSection searches the counted part of the table. QueueSection and
 * SetQueueChord fill a queue and mark it busy so the sequencer step visits it. ClearQueues empties
 * every queue and the busy bits together.
 */
#include "music/queue_index.h"
#include "music/tracks.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t CountedSections(int32_t sectionCount)
{
    // Clamping SectionCount keeps a negative or oversized count from indexing past the table.
    return std::clamp(sectionCount, 0, MaxSections);
}

void SetSectionName(TSection& section, const std::string& name)
{
    // The name is length-prefixed: byte 0 holds the length, capped at SectionNameLength, and the
    // rest is zero-filled, so a longer name is cut to the cap.
    const auto length = std::min<size_t>(name.size(), SectionNameLength);
    std::memset(section.Name, 0, sizeof section.Name);
    section.Name[0] = static_cast<uint8_t>(length);
    std::memcpy(section.Name + 1, name.data(), length);
}

} // namespace

void TTracks::SetSection(int32_t id, int32_t parentId, const std::string& name)
{
    TSection* section = FindSection(id);
    if (!section) {
        // No new record is added once MaxSetSections is reached, but an existing id is still
        // renamed.
        if (SectionCount >= MaxSetSections)
            return;
        section = &Sections[std::max(SectionCount, 0)];
        *section = TSection{};
        section->Id = id;
        SectionCount = std::max(SectionCount, 0) + 1;
    }
    section->ParentId = parentId;
    SetSectionName(*section, name);
}

TSection* TTracks::FindSection(int32_t id)
{
    const int32_t count = CountedSections(SectionCount);
    for (int32_t index = 0; index < count; ++index)
        if (Sections[index].Id == id)
            return &Sections[index];
    return nullptr;
}

void TTracks::QueueSection(int32_t queueIndex, TSection* section)
{
    if (!IsQueueIndex(queueIndex))
        return;
    TSectionQueue& queue = Queues[queueIndex];
    // This is the section the queue would end on: the last waiting one, or the current one when
    // none waits.
    const TSection* last = queue.Count == 0 ? queue.CurrentSection : queue.Waiting[queue.Count - 1];
    // A looping section plays on until another one comes: queueing it again
    // behind itself would add nothing.
    if (last && last == section && section->Loop)
        return;
    // A full queue drops the section and marks nothing.
    if (queue.Count < MaxWaitingSections) {
        queue.Waiting[queue.Count++] = section;
        MarkQueueBusy(queueIndex);
    }
}

void TTracks::SetQueueChord(int32_t queueIndex, int32_t mask)
{
    if (IsQueueIndex(queueIndex)) {
        Queues[queueIndex].ChordMask = mask;
        MarkQueueBusy(queueIndex);
    }
}

void TTracks::MarkQueueBusy(int32_t queueIndex)
{
    BusyQueues[queueIndex / QueueWordBits] |= uint64_t{1} << (queueIndex % QueueWordBits);
}

void TTracks::ClearQueues()
{
    std::memset(static_cast<void*>(Queues), 0, sizeof Queues);
    std::memset(BusyQueues, 0, sizeof BusyQueues);
}
