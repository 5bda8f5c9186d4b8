#pragma once
#include <cstddef>

// One picture of the game window's form data, as its file was.
struct TFormPicture {
    const char* Name;    // the image control it belongs to
    const char* FileExt; // the graphic's format, ".png"
    const unsigned char* Data;
    size_t Size;
};

// The six pictures of the game window; a Name of nullptr ends the table.
extern const TFormPicture MainWindowPictures[];

// The entry for an image control, or nullptr when the form data has none.
const TFormPicture* FindMainWindowPicture(const char* name);
