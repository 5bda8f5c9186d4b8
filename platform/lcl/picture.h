#pragma once
#include "platform/lcl/bitmap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// A picture that cannot be read or decoded; the picture keeps what it held.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Holds one graphic: a decoded PNG (8-bit alpha kept), JPEG or BMP file, or a
// bitmap. Its bitmap is made on first request with the graphic's pixels and
// alpha: 32 bits for graphics with alpha, 24 without; from then on the bitmap
// is the graphic.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // A device path; the graphic class follows the extension (.png, .jpg, .jpeg, .bmp).
    void LoadFromFile(const std::string& fileName);
    // Stored picture data, such as a form's, in the format its extension names.
    void LoadFromData(const void* data, size_t size, const std::string& fileExt);

    bool HasGraphic() const { return graphic_ || bitmap_; }
    int32_t Width() const;
    int32_t Height() const;
    void Clear();
    // An empty picture gets an empty bitmap (0 x 0, the display's format).
    TBitmap& Bitmap();

private:
    struct TDecodedGraphic;
    std::unique_ptr<TDecodedGraphic> graphic_;
    std::unique_ptr<TBitmap> bitmap_;
};
