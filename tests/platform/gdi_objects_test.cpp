/*
 * Exercises the GDI emulation: checks on bad handles, the default state of memory contexts, bitmap
 * selection and lifetime, GetObjectW, DIB section creation, and the surfaces over a bitmap's
 * pixels. The helpers build a top-down 32-bit BI_BITFIELDS header followed by its three colour
 * masks, pass it to CreateDIBSection, and read bitmaps back through GetObjectW. Each test creates
 * and deletes its own contexts and bitmaps, or uses TestBitmap, which keeps a DIB selected into a
 * private context while it lives.
 */
#include "platform/wince/gdi.h"
#include "platform/wince/gdi_surface.h"
#include "tests/platform/gdi_test_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Mirrors a BITMAPINFO whose header is followed by three DWORD masks, as BI_BITFIELDS requires;
// the cast in MakeDib relies on the masks sitting right after the 40-byte header.
struct InfoWithMasks {
    BITMAPINFOHEADER header;
    uint32_t masks[3];
};

InfoWithMasks TopDownInfo(int32_t width, int32_t height)
{
    // The negative biHeight makes the rows top-down, and biSizeImage is width*height*4, so 3 by 2
    // gives 24 bytes; the masks put red in bits 16 to 23, green in bits 8 to 15 and blue in bits 0
    // to 7.
    return {{40, width, -height, 1, 32, BI_BITFIELDS, uint32_t(width * height * 4), 0, 0, 0, 0},
            {0x00FF0000, 0x0000FF00, 0x000000FF}};
}

// Passes a null context and offset 0; usage and section default to accepted values, so a test can
// vary one of them at a time.
HBITMAP MakeDib(const InfoWithMasks& info, void** bits, UINT usage = DIB_RGB_COLORS, HANDLE section = nullptr)
{
    return CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), usage, bits, section, 0);
}

BITMAP Describe(HGDIOBJ bitmap)
{
    BITMAP description;
    // The 0xAB fill means a field that GetObjectW leaves unwritten cannot match an expected value
    // by chance.
    std::memset(&description, 0xAB, sizeof description);
    EXPECT_EQ(GetObjectW(bitmap, sizeof description, &description), int32_t(sizeof description));
    return description;
}

// ---- handles ----

TEST(GdiObjects, BadHandlesFailWithTheApiResults)
{
    // The address of a local int acts as a handle that was never issued, and the loop also tries a
    // null context; each call must return the API's failure value (null, CLR_INVALID or 0) instead
    // of acting on it.
    int notAnObject = 0;
    HDC badDc = reinterpret_cast<HDC>(&notAnObject);
    HGDIOBJ badObject = &notAnObject;
    POINT origin{7, 7};
    BITMAP description{};
    for (HDC dc : {badDc, static_cast<HDC>(nullptr)}) {
        EXPECT_EQ(SelectObject(dc, badObject), nullptr);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), nullptr);
        EXPECT_EQ(SetTextColor(dc, 0x123456), CLR_INVALID);
        EXPECT_EQ(SetBkColor(dc, 0x123456), CLR_INVALID);
        EXPECT_EQ(SetBrushOrgEx(dc, 1, 2, &origin), 0);
        EXPECT_EQ(DeleteDC(dc), 0);
        EXPECT_EQ(BitBlt(dc, 0, 0, 1, 1, dc, 0, 0, SRCCOPY), 0);
        EXPECT_EQ(StretchBlt(dc, 0, 0, 1, 1, dc, 0, 0, 2, 2, SRCCOPY), 0);
        EXPECT_EQ(AlphaBlend(dc, 0, 0, 1, 1, dc, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}), 0);
    }
    EXPECT_EQ(CreateCompatibleDC(badDc), nullptr);
    EXPECT_EQ(CreateCompatibleBitmap(badDc, 4, 4), nullptr);
    EXPECT_EQ(DeleteObject(badObject), 0);
    EXPECT_EQ(DeleteObject(nullptr), 0);
    EXPECT_EQ(GetObjectW(badObject, sizeof description, &description), 0);
    // The failed SetBrushOrgEx calls must not have written a previous origin.
    EXPECT_EQ(origin.x, 7);

    TestBitmap live(2, 2);
    EXPECT_EQ(SelectObject(live.Dc(), badObject), nullptr);
    EXPECT_EQ(GetCurrentObject(live.Dc(), OBJ_BITMAP), live.Bitmap()) << "a failed select changes nothing";
    EXPECT_EQ(GetCurrentObject(live.Dc(), 1), nullptr) << "only bitmaps are current objects";
    // A valid destination with an invalid source still fails the copy.
    EXPECT_EQ(BitBlt(live.Dc(), 0, 0, 1, 1, badDc, 0, 0, SRCCOPY), 0);
}

// A handle can be deleted once; after that every use of it, a second delete included, fails as it
// would for a handle never issued.
TEST(GdiObjects, DeletedHandlesAreNoLongerAccepted)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 3, 3);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(DeleteObject(bitmap), 1);
    EXPECT_EQ(DeleteObject(bitmap), 0);
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    EXPECT_EQ(DeleteDC(dc), 1);
    EXPECT_EQ(DeleteDC(dc), 0);
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
}

// ---- contexts and selection ----

TEST(GdiObjects, AFreshContextHoldsAMonochromeBitmapAndDefaultColours)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // A fresh memory context starts with a 1 by 1, 1-bit stock bitmap; each Set call returns the
    // previous value, so the first pair shows the defaults (black text on a white background) and
    // the second pair returns the values just set.
    const BITMAP stock = Describe(GetCurrentObject(dc, OBJ_BITMAP));
    EXPECT_EQ(stock.bmWidth, 1);
    EXPECT_EQ(stock.bmHeight, 1);
    EXPECT_EQ(stock.bmBitsPixel, 1);
    EXPECT_EQ(SetTextColor(dc, 0x0000FF), 0x000000u);
    EXPECT_EQ(SetBkColor(dc, 0x00FF00), 0xFFFFFFu);
    EXPECT_EQ(SetTextColor(dc, 0x000000), 0x0000FFu);
    EXPECT_EQ(SetBkColor(dc, 0xFFFFFF), 0x00FF00u);
    POINT previous{-1, -1};
    // previous starts at -1,-1 so that the default origin 0,0 is seen being written; a null out
    // pointer is accepted too.
    EXPECT_EQ(SetBrushOrgEx(dc, 3, 4, &previous), 1);
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(previous.y, 0);
    EXPECT_EQ(SetBrushOrgEx(dc, 0, 0, &previous), 1);
    EXPECT_EQ(previous.x, 3);
    EXPECT_EQ(previous.y, 4);
    EXPECT_EQ(SetBrushOrgEx(dc, 0, 0, nullptr), 1);

    // With the stock monochrome bitmap selected, a compatible bitmap is also 1-bit; 5 pixels need
    // 5 bits, which round up to 2 bytes per row.
    HBITMAP mono = CreateCompatibleBitmap(dc, 5, 2);
    EXPECT_EQ(Describe(mono).bmBitsPixel, 1);
    EXPECT_EQ(Describe(mono).bmWidthBytes, 2);
    DeleteObject(mono);
    DeleteDC(dc);
}

TEST(GdiObjects, CompatibleBitmapsTakeTheFormatOfTheSelectedBitmap)
{
    // A null context stands for the display format: at 24 bits, 5 pixels take 15 bytes, padded to
    // 16, and the bitmap exposes no bits pointer.
    HBITMAP display = CreateCompatibleBitmap(nullptr, 5, 3);
    const BITMAP described = Describe(display);
    EXPECT_EQ(described.bmWidth, 5);
    EXPECT_EQ(described.bmHeight, 3);
    EXPECT_EQ(described.bmBitsPixel, 24);
    EXPECT_EQ(described.bmWidthBytes, 16);
    EXPECT_EQ(described.bmPlanes, 1);
    EXPECT_EQ(described.bmBits, nullptr);
    DeleteObject(display);

    TestBitmap dib(4, 4);
    HBITMAP compatible = CreateCompatibleBitmap(dib.Dc(), 2, 2);
    EXPECT_EQ(Describe(compatible).bmBitsPixel, 32);
    DeleteObject(compatible);
}

TEST(GdiObjects, ABitmapIsSelectedIntoOneContextAtATime)
{
    HDC first = CreateCompatibleDC(nullptr);
    // second is created from first, yet it starts with the stock bitmap rather than whatever first
    // has selected.
    HDC second = CreateCompatibleDC(first);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 2, 2);
    HGDIOBJ stock = SelectObject(first, bitmap);
    ASSERT_NE(stock, nullptr);
    // The bitmap is already selected into first, so second must refuse it.
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_EQ(GetCurrentObject(first, OBJ_BITMAP), bitmap);
    EXPECT_EQ(SelectObject(first, bitmap), bitmap) << "selecting it again changes nothing";
    EXPECT_EQ(DeleteObject(bitmap), 0) << "a selected bitmap stays alive";
    EXPECT_EQ(SelectObject(first, stock), bitmap);
    EXPECT_EQ(SelectObject(second, bitmap), stock) << "the stock bitmap sits in every fresh context";
    EXPECT_EQ(DeleteDC(second), 1);
    EXPECT_EQ(DeleteObject(bitmap), 1) << "deleting the context released the bitmap";
    EXPECT_EQ(DeleteObject(stock), 1) << "deleting a stock object does nothing";
    // first holds the stock bitmap again, and it still describes itself as 1-bit after the
    // accepted delete.
    EXPECT_EQ(Describe(GetCurrentObject(first, OBJ_BITMAP)).bmBitsPixel, 1);
    DeleteDC(first);
}

TEST(GdiObjects, GetObjectChecksTheBufferSize)
{
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 2, 2);
    // A null buffer with size 0 asks only for the size needed.
    EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), int32_t(sizeof(BITMAP)));
    unsigned char buffer[sizeof(BITMAP)];
    std::memset(buffer, 0x5A, sizeof buffer);
    // A buffer one byte short must fail without writing anything, as the unchanged 0x5A pattern
    // shows.
    EXPECT_EQ(GetObjectW(bitmap, sizeof(BITMAP) - 1, buffer), 0);
    for (unsigned char byte : buffer)
        EXPECT_EQ(byte, 0x5A);
    DeleteObject(bitmap);
}

TEST(GdiObjects, BitmapSizesOutOfRangeAreRefused)
{
    // Negative sides, a side of 16385 and a 16384 by 16384 bitmap are all refused, while 0 by 0 is
    // accepted.
    const int32_t sizes[][2] = {{-1, 4}, {4, -1}, {16385, 1}, {1, 16385}, {16384, 16384}};
    for (const auto& size : sizes)
        EXPECT_EQ(CreateCompatibleBitmap(nullptr, size[0], size[1]), nullptr) << size[0] << " x " << size[1];
    HBITMAP empty = CreateCompatibleBitmap(nullptr, 0, 0);
    EXPECT_NE(empty, nullptr);
    DeleteObject(empty);
}

// ---- DIB sections ----

TEST(GdiDibSection, TopDownRowsStartAtTheReturnedBits)
{
    // bits starts out non-null so the test can see it replaced by the section's pixel address.
    void* bits = reinterpret_cast<void*>(1);
    HBITMAP dib = MakeDib(TopDownInfo(3, 2), &bits);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    const BITMAP described = Describe(dib);
    EXPECT_EQ(described.bmWidth, 3);
    EXPECT_EQ(described.bmHeight, 2);
    EXPECT_EQ(described.bmBitsPixel, 32);
    EXPECT_EQ(described.bmWidthBytes, 12);
    EXPECT_EQ(described.bmBits, bits);
    GdiSurface surface;
    ASSERT_TRUE(GetGdiSurface(dib, surface));
    // Top-down, row 0 starts at bits and row 1 one 12-byte stride later, since 3 pixels of 4 bytes
    // need no padding.
    EXPECT_EQ(static_cast<void*>(surface.Row(0)), bits);
    EXPECT_EQ(static_cast<void*>(surface.Row(1)), static_cast<unsigned char*>(bits) + 12);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<uint32_t*>(bits)[i], 0u) << "new sections are clear";
    DeleteObject(dib);
}

TEST(GdiDibSection, BottomUpRowsStartAtTheEnd)
{
    // A positive height makes the same layout bottom-up, and plain BI_RGB is accepted; with rows
    // of 2 pixels, the last of 3 rows starts at bits and row 0 lies 4 uint32 values further on.
    InfoWithMasks info = TopDownInfo(2, 3);
    info.header.biHeight = 3;
    info.header.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = MakeDib(info, &bits);
    ASSERT_NE(dib, nullptr);
    GdiSurface surface;
    ASSERT_TRUE(GetGdiSurface(dib, surface));
    EXPECT_EQ(static_cast<void*>(surface.Row(2)), bits);
    EXPECT_EQ(static_cast<void*>(surface.Row(0)), static_cast<uint32_t*>(bits) + 4);
    DeleteObject(dib);
}

TEST(GdiDibSection, UnsupportedDescriptionsAreRefused)
{
    struct Case {
        const char* name;
        void (*change)(InfoWithMasks&);
    };
    // Each entry breaks one rule on an otherwise valid 4 by 4 description; INT32_MIN is listed
    // because its negation overflows.
    const Case cases[] = {
        {"short header", [](InfoWithMasks& i) { i.header.biSize = 39; }},
        {"two planes", [](InfoWithMasks& i) { i.header.biPlanes = 2; }},
        {"24 bits", [](InfoWithMasks& i) { i.header.biBitCount = 24; }},
        {"run-length compression", [](InfoWithMasks& i) { i.header.biCompression = 1; }},
        {"swapped masks", [](InfoWithMasks& i) { std::swap(i.masks[0], i.masks[2]); }},
        {"zero width", [](InfoWithMasks& i) { i.header.biWidth = 0; }},
        {"negative width", [](InfoWithMasks& i) { i.header.biWidth = -3; }},
        {"zero height", [](InfoWithMasks& i) { i.header.biHeight = 0; }},
        {"lowest height", [](InfoWithMasks& i) { i.header.biHeight = INT32_MIN; }},
        {"too tall", [](InfoWithMasks& i) { i.header.biHeight = -20000; }},
    };
    for (const auto& c : cases) {
        InfoWithMasks info = TopDownInfo(4, 4);
        c.change(info);
        // A refused section must also reset the pointer to null.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(MakeDib(info, &bits), nullptr) << c.name;
        EXPECT_EQ(bits, nullptr) << c.name;
    }
    void* bits = nullptr;
    int section = 0;
    // Palette-colour usage, a file-mapping handle and a null description are refused as well.
    EXPECT_EQ(MakeDib(TopDownInfo(4, 4), &bits, 1), nullptr) << "palette colours";
    EXPECT_EQ(MakeDib(TopDownInfo(4, 4), &bits, DIB_RGB_COLORS, &section), nullptr) << "file mapping";
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

// ---- surfaces over foreign memory ----

TEST(GdiSurface, BitmapsOverCallerMemoryDrawIntoThatMemory)
{
    // Four 32-bit slots per row for a 3-pixel width, all preset to opaque black, so any write
    // outside the pixel area would show.
    std::vector<uint32_t> memory(4 * 3, 0xFF000000);
    // The fourth argument, 16, is the row distance in bytes, which is four slots, so pixel (2,1)
    // lives at index 1*4+2.
    HBITMAP surfaceBitmap = CreateBitmapOnMemory(memory.data(), 3, 3, 16, 24);
    ASSERT_NE(surfaceBitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(dc, surfaceBitmap);
    TestBitmap source(1, 1);
    // The source alpha is 0, yet it arrives as 255: a copy into this memory stores the pixel as
    // opaque.
    source.At(0, 0) = Bgra(1, 2, 3, 0);
    EXPECT_EQ(BitBlt(dc, 2, 1, 1, 1, source.Dc(), 0, 0, SRCCOPY), 1);
    EXPECT_EQ(memory[1 * 4 + 2], Bgra(1, 2, 3, 255));
    EXPECT_EQ(memory[1 * 4 + 3], 0xFF000000u) << "the padding of the row is left alone";
    SelectObject(dc, previous);
    DeleteDC(dc);
    EXPECT_EQ(DeleteObject(surfaceBitmap), 1);

    // A pitch of 8 bytes holds only two of the three 4-byte pixels.
    EXPECT_EQ(CreateBitmapOnMemory(memory.data(), 3, 3, 8, 32), nullptr) << "rows shorter than the width";
    EXPECT_EQ(CreateBitmapOnMemory(memory.data(), 3, 3, 16, 1), nullptr);
    EXPECT_EQ(CreateBitmapOnMemory(nullptr, 3, 3, 16, 32), nullptr);
}

} // namespace
