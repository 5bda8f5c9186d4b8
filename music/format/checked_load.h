#pragma once

class TMusicObject;
class TStream;

// Loads Object from Stream only when the whole stored record is sound: the
// record is walked first without loading anything, and Object is loaded from
// the same bytes only when that walk found nothing wrong. The result is
// false, with Object untouched and the stream where it stood, when the record
// ends early or holds a count or length that the song model cannot hold.
bool LoadCheckedFromStream(TMusicObject& object, TStream& stream);

// The same after the 32-byte file header, which must match Object's type
// name; a stream shorter than the header does not match.
bool LoadStoredObject(TMusicObject& object, TStream& stream);
