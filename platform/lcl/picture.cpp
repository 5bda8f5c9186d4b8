/*
 * Decodes PNG, JPEG or BMP data from a file or memory into a Qt image of 32 bits per pixel, and on
 * first request turns it into a TBitmap that then replaces it. Each load decodes into a new
 * graphic before touching the picture, so a load that throws leaves the old graphic and bitmap in
 * place. A load that succeeds drops the old bitmap.
 */
#include "platform/lcl/picture.h"

#include "platform/host/device_path.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cctype>

namespace {

// The largest picture a bitmap of the layer can hold.
constexpr int kMaxSide = 16384;
// This limits the total to 2^26 pixels besides each side, so 16384 by 4096 passes while 16384 by
// 16384 fails.
constexpr int64_t kMaxPixels = int64_t(1) << 26;

const char* ReaderFormat(const std::string& fileExt)
{
    // Case and one leading dot are ignored, so ".PNG" and "png" both give "png"; any other
    // extension gives null.
    std::string ext = fileExt;
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "png")
        return "png";
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe")
        return "jpeg";
    if (ext == "bmp")
        return "bmp";
    return nullptr;
}

std::string FileExtOf(const std::string& fileName)
{
    const size_t dot = fileName.find_last_of('.');
    const size_t delimiter = fileName.find_last_of("\\/:");
    // A dot before the last path delimiter belongs to a folder name, so "a.b\\c" gives "". The
    // result keeps its dot.
    if (dot == std::string::npos || (delimiter != std::string::npos && dot < delimiter))
        return "";
    return fileName.substr(dot);
}

QImage Decode(const QByteArray& bytes, const std::string& fileExt, const std::string& what)
{
    const char* format = ReaderFormat(fileExt);
    if (!format)
        throw EInvalidGraphic("Unknown picture extension \"" + fileExt + "\" of " + what);
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The format comes only from the extension, never from the bytes themselves.
    reader.setDecideFormatFromContent(false);
    const QSize size = reader.size();
    // The size read from the header is checked before any pixels are decoded. An invalid size is
    // left to the checks after reading.
    if (size.isValid() &&
        (size.width() > kMaxSide || size.height() > kMaxSide || int64_t(size.width()) * size.height() > kMaxPixels))
        throw EInvalidGraphic("Picture too large: " + what);
    QImage image = reader.read();
    if (image.isNull())
        throw EInvalidGraphic("Cannot decode " + what + ": " + reader.errorString().toStdString());
    // The sides are checked again on the decoded image, for a reader that gave no size beforehand.
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        throw EInvalidGraphic("Picture too large: " + what);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace

struct TPicture::TDecodedGraphic {
    QImage image;
};

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& fileName)
{
    QFile file(QString::fromStdString(HostPathFromDevice(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidGraphic("Unable to open file \"" + fileName + "\"");
    const QByteArray bytes = file.readAll();
    auto graphic = std::make_unique<TDecodedGraphic>();
    graphic->image = Decode(bytes, FileExtOf(fileName), "\"" + fileName + "\"");
    bitmap_.reset();
    graphic_ = std::move(graphic);
}

void TPicture::LoadFromData(const void* data, size_t size, const std::string& fileExt)
{
    const QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), qsizetype(size));
    auto graphic = std::make_unique<TDecodedGraphic>();
    graphic->image = Decode(bytes, fileExt, "picture data");
    bitmap_.reset();
    graphic_ = std::move(graphic);
}

int32_t TPicture::Width() const
{
    return bitmap_ ? bitmap_->Width() : graphic_ ? graphic_->image.width() : 0;
}

int32_t TPicture::Height() const
{
    return bitmap_ ? bitmap_->Height() : graphic_ ? graphic_->image.height() : 0;
}

void TPicture::Clear()
{
    graphic_.reset();
    bitmap_.reset();
}

TBitmap& TPicture::Bitmap()
{
    if (bitmap_)
        return *bitmap_;
    bitmap_ = std::make_unique<TBitmap>();
    if (graphic_) {
        const QImage& image = graphic_->image;
        // Decode leaves ARGB32 only for graphics with alpha, so the format picks the bitmap's
        // pixel format.
        const bool alpha = image.format() == QImage::Format_ARGB32;
        // When the bitmap refuses the format or size, it stays as made and the graphic is still
        // dropped.
        if (bitmap_->SetPixelFormat(alpha ? pf32bit : pf24bit) && bitmap_->SetSize(image.width(), image.height())) {
            const GdiSurface surface = bitmap_->Surface();
            for (int32_t y = 0; y < surface.Height; ++y)
                std::copy_n(reinterpret_cast<const uint32_t*>(image.constScanLine(y)), surface.Width, surface.Row(y));
        }
        graphic_.reset();
    }
    return *bitmap_;
}
