/*
 * Stores the owner and id, truncating the id to 16 bits.
 */
#include "music/music_object.h"

TMusicObject::TMusicObject(TMusic* owner, int32_t id) : Owner(owner), Id(static_cast<uint16_t>(id)), Version{0, 1} {}
