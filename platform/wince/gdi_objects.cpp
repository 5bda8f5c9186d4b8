/*
 * Keeps the live bitmaps and device contexts of the graphics layer, with the calls that create,
 * select, describe and delete them. Each object is owned by a registry map keyed by its own
 * address, which is also its handle, so a lookup tells live handles from stale or foreign ones. A
 * device context points at one bitmap. A non-stock bitmap records the context it is selected into,
 * and SelectObject, DeleteDC and DeleteObject keep that consistent so a selected bitmap is never
 * deleted or selected twice. One stock bitmap, kept outside the registry, fills every fresh
 * context.
 */
#include "platform/wince/gdi_objects.h"
#include "platform/wince/gdi.h"

#include <cstring>
#include <new>
#include <unordered_map>

namespace {

// Large enough for any screen, small enough that a bad size cannot exhaust memory.
constexpr int32_t kMaxBitmapSide = 16384;
// The area limit matters on its own: 16384 x 16384 is 1 << 28 pixels, four times this cap.
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 26;

constexpr uint32_t kRedMask = 0x00FF0000;
constexpr uint32_t kGreenMask = 0x0000FF00;
constexpr uint32_t kBlueMask = 0x000000FF;
constexpr uint16_t kDisplayBitsPerPixel = 24;

// The map owns each bitmap; erasing an entry frees it and, through owned, any pixels the layer
// allocated.
std::unordered_map<const void*, std::unique_ptr<GdiBitmap>>& Bitmaps()
{
    static std::unordered_map<const void*, std::unique_ptr<GdiBitmap>> bitmaps;
    return bitmaps;
}

std::unordered_map<const void*, std::unique_ptr<GdiDeviceContext>>& DeviceContexts()
{
    static std::unordered_map<const void*, std::unique_ptr<GdiDeviceContext>> contexts;
    return contexts;
}

// The 1 x 1 monochrome bitmap that every fresh memory context holds.
GdiBitmap& StockBitmap()
{
    static uint32_t pixel = kMonoBlack;
    static GdiBitmap stock = [] {
        GdiBitmap bitmap;
        bitmap.width = 1;
        bitmap.height = 1;
        bitmap.bitsPerPixel = 1;
        // The stock flag exempts it from selectedInto tracking and from deletion, since any number
        // of contexts may hold it at once.
        bitmap.stock = true;
        bitmap.memory = &pixel;
        bitmap.top = &pixel;
        bitmap.stride = 1;
        return bitmap;
    }();
    return stock;
}

// Reports the row size in bytes, while storage is always one uint32_t per pixel. For example,
// width 3 at 24 bits gives (72 + 15) / 16 * 2 = 10 bytes, and width 10 at 1 bit gives 2 bytes.
int32_t WidthBytes(const GdiBitmap& bitmap)
{
    if (bitmap.bitsPerPixel == 32)
        return bitmap.width * 4;
    // Device-dependent rows are padded to 16 bits.
    return int32_t((int64_t(bitmap.width) * bitmap.bitsPerPixel + 15) / 16 * 2);
}

} // namespace

GdiBitmap* LiveBitmap(HGDIOBJ handle)
{
    // The stock bitmap is never registered, so its address is checked first.
    if (handle == &StockBitmap())
        return &StockBitmap();
    const auto found = Bitmaps().find(handle);
    return found == Bitmaps().end() ? nullptr : found->second.get();
}

GdiDeviceContext* LiveDeviceContext(HDC handle)
{
    const auto found = DeviceContexts().find(handle);
    return found == DeviceContexts().end() ? nullptr : found->second.get();
}

HBITMAP RegisterBitmap(std::unique_ptr<GdiBitmap> bitmap)
{
    GdiBitmap* handle = bitmap.get();
    // The object's address becomes its handle, and ownership moves into the registry.
    Bitmaps().emplace(handle, std::move(bitmap));
    return handle;
}

HBITMAP NewBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel, bool dibSection)
{
    // Sides and area are checked before the size_t multiplication below.
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide ||
        int64_t(width) * height > kMaxBitmapPixels)
        return nullptr;
    auto bitmap = std::make_unique<GdiBitmap>();
    const size_t pixels = size_t(width) * size_t(height);
    // One uint32_t per pixel, whatever bitsPerPixel says. A zero-size bitmap still gets one
    // element, so a null result here means only that allocation failed.
    bitmap->owned.reset(new (std::nothrow) uint32_t[pixels == 0 ? 1 : pixels]);
    if (!bitmap->owned)
        return nullptr;
    // 32-bit bitmaps start as transparent black; the others start opaque black, since their alpha
    // bytes stay at $FF.
    const uint32_t fill = bitsPerPixel == 32 ? 0 : kMonoBlack;
    std::fill_n(bitmap->owned.get(), pixels, fill);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitsPerPixel;
    bitmap->dibSection = dibSection;
    bitmap->memory = bitmap->owned.get();
    bitmap->top = bitmap->memory;
    // Rows are packed top-down, so the stride is the width in pixels.
    bitmap->stride = width;
    return RegisterBitmap(std::move(bitmap));
}

namespace {

// Shared by SetTextColor and SetBkColor through a pointer to the member to replace; returns the
// previous colour, or CLR_INVALID for a handle that is not live.
COLORREF ReplaceColor(HDC dc, COLORREF GdiDeviceContext::*field, COLORREF color)
{
    GdiDeviceContext* context = LiveDeviceContext(dc);
    if (!context)
        return CLR_INVALID;
    const COLORREF previous = context->*field;
    context->*field = color;
    return previous;
}

} // namespace

HDC CreateCompatibleDC(HDC dc)
{
    // A null dc is accepted; a non-null one must be live. The new context draws black text on a
    // white background and holds the stock bitmap.
    if (dc && !LiveDeviceContext(dc))
        return nullptr;
    auto context = std::make_unique<GdiDeviceContext>();
    context->bitmap = &StockBitmap();
    HDC handle = context.get();
    DeviceContexts().emplace(handle, std::move(context));
    return handle;
}

BOOL DeleteDC(HDC dc)
{
    GdiDeviceContext* context = LiveDeviceContext(dc);
    if (!context)
        return 0;
    // Releases the selected bitmap so it can be deleted or selected elsewhere; the bitmap itself
    // stays registered.
    if (!context->bitmap->stock)
        context->bitmap->selectedInto = nullptr;
    DeviceContexts().erase(dc);
    return 1;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height)
{
    uint16_t bitsPerPixel = kDisplayBitsPerPixel;
    // Takes the depth of the bitmap selected into dc. A fresh memory context holds the 1-bit stock
    // bitmap, so bitmaps compatible with it are monochrome; without dc, the depth is 24 bits.
    if (dc) {
        const GdiDeviceContext* context = LiveDeviceContext(dc);
        if (!context)
            return nullptr;
        bitsPerPixel = context->bitmap->bitsPerPixel;
    }
    return NewBitmap(width, height, bitsPerPixel, false);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || offset != 0)
        return nullptr;
    // Read as bytes: callers append the colour masks to the header in a record of their own.
    const auto* bytes = reinterpret_cast<const unsigned char*>(info);
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes, sizeof header);
    // Requiring biHeight to be at least -kMaxBitmapSide keeps the negation below from overflowing;
    // positive heights over the limit are refused by NewBitmap.
    if (header.biSize < sizeof header || header.biPlanes != 1 || header.biBitCount != 32 || header.biWidth <= 0 ||
        header.biHeight == 0 || header.biHeight < -kMaxBitmapSide)
        return nullptr;
    if (header.biCompression == BI_BITFIELDS) {
        // Right after the 40 bytes of the header, also inside the longer header versions.
        uint32_t masks[3];
        std::memcpy(masks, bytes + sizeof header, sizeof masks);
        // Only masks matching the stored red, green and blue byte positions are accepted.
        if (masks[0] != kRedMask || masks[1] != kGreenMask || masks[2] != kBlueMask)
            return nullptr;
    } else if (header.biCompression != BI_RGB) {
        return nullptr;
    }
    const bool topDown = header.biHeight < 0;
    const int32_t height = topDown ? -header.biHeight : header.biHeight;
    HBITMAP handle = NewBitmap(header.biWidth, height, 32, true);
    if (!handle)
        return nullptr;
    // A bottom-up DIB stores its bottom row first, so top points at the last row and the stride is
    // negative. For width 4 and height 3, top is memory + 8 and Row(2) is memory.
    if (!topDown) {
        handle->top = handle->memory + ptrdiff_t(handle->width) * (height - 1);
        handle->stride = -handle->width;
    }
    if (bits)
        *bits = handle->memory;
    return handle;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    GdiDeviceContext* context = LiveDeviceContext(dc);
    GdiBitmap* bitmap = LiveBitmap(object);
    if (!context || !bitmap)
        return nullptr;
    // Reselecting the current bitmap succeeds and changes nothing.
    if (bitmap == context->bitmap)
        return bitmap;
    // A bitmap held by another context cannot be selected, but the stock bitmap may sit in any
    // number of contexts.
    if (!bitmap->stock && bitmap->selectedInto)
        return nullptr;
    GdiBitmap* previous = context->bitmap;
    if (!previous->stock)
        previous->selectedInto = nullptr;
    if (!bitmap->stock)
        bitmap->selectedInto = context;
    context->bitmap = bitmap;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiBitmap* bitmap = LiveBitmap(object);
    // A bitmap still selected into a context is refused. The stock bitmap reports success but is
    // never erased.
    if (!bitmap || bitmap->selectedInto)
        return 0;
    if (!bitmap->stock)
        Bitmaps().erase(object);
    return 1;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    const GdiDeviceContext* context = LiveDeviceContext(dc);
    if (!context || type != OBJ_BITMAP)
        return nullptr;
    return context->bitmap;
}

int32_t GetObjectW(HGDIOBJ object, int32_t bufferSize, void* buffer)
{
    const GdiBitmap* bitmap = LiveBitmap(object);
    if (!bitmap)
        return 0;
    // A null buffer asks for the size needed.
    if (!buffer)
        return int32_t(sizeof(BITMAP));
    if (bufferSize < int32_t(sizeof(BITMAP)))
        return 0;
    BITMAP description{};
    description.bmType = 0;
    description.bmWidth = bitmap->width;
    description.bmHeight = bitmap->height;
    description.bmWidthBytes = WidthBytes(*bitmap);
    description.bmPlanes = 1;
    description.bmBitsPixel = bitmap->bitsPerPixel;
    // Only DIB sections expose their pixel memory.
    description.bmBits = bitmap->dibSection ? bitmap->memory : nullptr;
    std::memcpy(buffer, &description, sizeof description);
    return int32_t(sizeof description);
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    return ReplaceColor(dc, &GdiDeviceContext::textColor, color);
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    return ReplaceColor(dc, &GdiDeviceContext::bkColor, color);
}

BOOL SetBrushOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous)
{
    GdiDeviceContext* context = LiveDeviceContext(dc);
    if (!context)
        return 0;
    if (previous)
        *previous = context->brushOrigin;
    context->brushOrigin = POINT{x, y};
    return 1;
}
