/*
 * Finds a picture by control name with a linear scan of the table, stopping at the entry whose
 * Name is null.
 */
#include "game/main_window_pictures.h"

#include <cstring>

const TFormPicture* FindMainWindowPicture(const char* name)
{
    for (const TFormPicture* picture = MainWindowPictures; picture->Name; ++picture)
        if (std::strcmp(picture->Name, name) == 0)
            return picture;
    return nullptr;
}
