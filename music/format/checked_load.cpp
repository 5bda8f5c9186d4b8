/*
 * Follows the same check-then-load order as the scratch version, but the check is done by
 * CheckStoredRecord, which walks the record without building any objects. The stream goes back to
 * its start before the real load.
 */
#include "music/format/checked_load.h"

#include "music/format/file_header.h"
#include "music/format/stored_record_check.h"
#include "music/music_object.h"
#include "platform/lcl/streams.h"

#include <string>

namespace {

bool RecordIsSound(const std::string& typeName, TStream& stream)
{
    try {
        CheckStoredRecord(typeName, stream);
        return true;
    } catch (const EStreamError&) {
        // Only stream errors count as an unsound record; any other exception from the walk passes
        // on to the caller.
        return false;
    }
}

} // namespace

bool LoadCheckedFromStream(TMusicObject& object, TStream& stream)
{
    const int64_t start = stream.Position();
    const bool sound = RecordIsSound(object.GetTypeName(), stream);
    stream.SetPosition(start);
    if (sound)
        object.LoadFromStream(stream);
    return sound;
}

bool LoadStoredObject(TMusicObject& object, TStream& stream)
{
    TFileHeader header{};
    if (stream.Read(header.data(), FileHeaderSize) != FileHeaderSize)
        return false;
    if (!FileHeaderMatches(header, object.GetTypeName()))
        return false;
    return LoadCheckedFromStream(object, stream);
}
