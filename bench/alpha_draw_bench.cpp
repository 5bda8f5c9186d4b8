/*
 * Times the alpha image drawing with Google Benchmark under Qt's offscreen platform. The cases are
 * a scaled frame cut from a tall picture with varying alpha, a whole back-buffer image copied to a
 * window canvas, and an opaque 32-bit picture copied at window size.
 */
#include "app/draw_image.h"
#include "platform/lcl/bitmap.h"
#include "platform/lcl/image.h"
#include "platform/lcl/qt_application.h"
#include "platform/wince/gdi.h"
#include "platform/wince/gdi_surface.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

// A picture of the given format filled with a pattern; alpha varies across
// the picture unless it is opaque.
void FillPicture(TImage& image, int32_t width, int32_t height, TPixelFormat format, bool opaque)
{
    TBitmap& bitmap = image.Picture().Bitmap();
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(width, height);
    const GdiSurface surface = bitmap.Surface();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The top byte is alpha; at x = 10, y = 2 it is (50 + 6) % 256 = 56.
            const uint32_t alpha = opaque ? 255 : uint32_t((x * 5 + y * 3) % 256);
            surface.Row(y)[x] = alpha << 24 | uint32_t(x % 256) << 16 | uint32_t(y % 256) << 8 | 0x40;
        }
}

// The window: a canvas over a surface image of the window's size, as forms make it.
struct Window {
    Window(int32_t width, int32_t height)
        : pixels(size_t(width) * size_t(height), 0xFF000000), dc(CreateCompatibleDC(nullptr))
    {
        // The bitmap draws on pixels, which as a member is freed only after the destructor body
        // has deleted that bitmap.
        surface = CreateBitmapOnMemory(pixels.data(), width, height, width * 4, 24);
        stock = SelectObject(dc, surface);
        canvas.SetHandle(dc);
    }
    ~Window()
    {
        // The stock object goes back into the DC before the bitmap is deleted, since GDI does not
        // delete an object that is still selected into a DC.
        SelectObject(dc, stock);
        DeleteObject(surface);
        DeleteDC(dc);
    }
    std::vector<uint32_t> pixels;
    HDC dc;
    HBITMAP surface = nullptr;
    HGDIOBJ stock = nullptr;
    TCanvas canvas;
};

void BM_DrawImagePart_CraftFrameScaled(benchmark::State& state)
{
    TImage car;
    FillPicture(car, 104, 1900, pf32bit, false);
    TImage back;
    // The destination here is an image control's canvas, not a Window.
    back.SetBounds(0, 0, 343, 557);
    TCanvas& canvas = back.Canvas();
    // Arg is a percentage of the 104x100 frame: 86 gives 89x86, and 125 gives 130x125.
    const int32_t size = int32_t(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            DrawImagePart(car, 0, 800, 104, 100, canvas, 120, 200, 104 * size / 100, 100 * size / 100, 255));
    state.SetLabel(size < 100 ? "104x100 frame scaled down" : "104x100 frame scaled up");
}
BENCHMARK(BM_DrawImagePart_CraftFrameScaled)->Arg(86)->Arg(125);

void BM_DrawImageAt_BackBuffer(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0)), height = int32_t(state.range(1));
    TImage back;
    back.SetBounds(0, 0, width, height);
    back.Canvas().Brush.Color = 0x204060;
    back.Canvas().FillRect(0, 0, width, height);
    Window window(width, height);
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawImageAt(back, window.canvas, 0, 0, 255));
    state.SetLabel("back buffer as the image canvas makes it");
}
BENCHMARK(BM_DrawImageAt_BackBuffer)->Args({343, 557})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// A 32-bit opaque picture: its alpha is scanned, then it is copied.
void BM_DrawImageAt_OpaquePicture(benchmark::State& state)
{
    const int32_t width = int32_t(state.range(0)), height = int32_t(state.range(1));
    TImage picture;
    FillPicture(picture, width, height, pf32bit, true);
    Window window(width, height);
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawImageAt(picture, window.canvas, 0, 0, 255));
    state.SetLabel("32-bit opaque picture");
}
BENCHMARK(BM_DrawImageAt_OpaquePicture)->Args({343, 557})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a QT_QPA_PLATFORM value that is already set; the variable must be
    // set before EnsureQtApplication creates the application.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureQtApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
