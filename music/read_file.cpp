#include "music/music_object.h"

#include "music/checked_load.h"
#include "platform/lcl/dialogs.h"
#include "platform/lcl/file_exists.h"
#include "platform/lcl/file_stream.h"

// A header that does not match and a file that is not sound get the same
// message, and both leave the object as it was.
std::string TMusicObject::ReadFile(const std::string& fileName)
{
    if (!FileExists(fileName))
        return "";
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    if (!LoadStoredObject(*this, stream))
        MessageDlg("Wrong file format for " + GetTypeName() + "!", mtError, {mbOK}, 0);
    return Name;
}
