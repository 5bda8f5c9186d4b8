#pragma once
#include "platform/wince/gdi_types.h"

// The Windows CE graphics calls over bitmaps held as 32-bit BGRA memory. A bad
// handle or argument makes a call fail with the API's own result (0, nullptr
// or CLR_INVALID); it never crashes. User-interface thread only.

HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// A bitmap in the format of the one selected into dc; a null dc means the
// display (24 bits, no alpha). A fresh memory context holds a 1 x 1
// monochrome bitmap, so a bitmap compatible with it is monochrome.
HBITMAP CreateCompatibleBitmap(HDC dc, int32_t width, int32_t height);
// 32 bits per pixel only, BI_RGB or BI_BITFIELDS with the masks red $00FF0000,
// green $0000FF00, blue $000000FF; usage DIB_RGB_COLORS, no file mapping.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

// Only bitmaps are selectable; a bitmap is selected into one context at a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// A bitmap still selected into a context is not deleted (result 0).
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// Fills a BITMAP and returns its size; with a null buffer returns the size only.
int32_t GetObjectW(HGDIOBJ object, int32_t bufferSize, void* buffer);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
BOOL SetBrushOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous);

// SRCCOPY, SRCPAINT, SRCAND and SRCINVERT. A monochrome source paints the
// destination context's text colour for black and its background colour for
// white; a colour source written into a monochrome bitmap gives white where it
// equals the source context's background colour. Pixels that fall outside
// either bitmap are left alone. Negative extents (mirroring) are refused.
BOOL BitBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t xSource, int32_t ySource,
            DWORD rop);
// Scales to the nearest source pixel.
BOOL StretchBlt(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t xSource,
                int32_t ySource, int32_t widthSource, int32_t heightSource, DWORD rop);

// Source-over with AC_SRC_OVER; with AC_SRC_ALPHA the source holds
// premultiplied 32-bit pixels. The source rectangle must lie inside the source
// bitmap. Scales to the nearest source pixel.
BOOL AlphaBlend(HDC dest, int32_t x, int32_t y, int32_t width, int32_t height, HDC source, int32_t xSource,
                int32_t ySource, int32_t widthSource, int32_t heightSource, BLENDFUNCTION blend);
