#include "music/music_object.h"

#include "music/format/checked_load.h"
#include "platform/lcl/dialogs.h"
#include "platform/lcl/file_exists.h"
#include "platform/lcl/file_stream.h"

// A header that does not match, a file that is not sound and a name that is
// no regular file get the same message, and all leave the object as it was.
std::string TMusicObject::ReadFile(const std::string& fileName)
{
    if (!FileExists(fileName))
        return "";
    bool sound = false;
    try {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        sound = LoadStoredObject(*this, stream);
    } catch (const EFNotAFileError&) {
    }
    if (!sound)
        MessageDlg("Wrong file format for " + GetTypeName() + "!", mtError, {mbOK}, 0);
    return Name;
}
