// Draws the game window's six pictures into resources/ (or into the folder given as the argument).
#include "tools/art/art_tool.h"
#include "tools/art/craft.h"
#include "tools/art/effects.h"
#include "tools/art/enemies.h"
#include "tools/art/layer.h"
#include "tools/art/lettering.h"

#include <functional>

namespace {

// The frames of a strip are drawn as the player sees them and stored turned for the screen.
QImage Strip(int frames, const std::function<QImage(int frame)>& paint)
{
    QList<QImage> turned;
    for (int frame = 0; frame < frames; ++frame)
        turned << TurnForScreen(paint(frame));
    return StackFrames(turned);
}

} // namespace

int main(int argc, char** argv)
{
    return RunArtTool(argc, argv, [](const QDir& folder) {
        const struct {
            const char* name;
            QImage picture;
        } pictures[] = {
            {"imgCar.png", Strip(kCraftFrames, [](int frame) { return PaintCraftFrame(frame, 1.0); })},
            {"imgG.png", PaintStar(32)},
            {"imgEnemy1.png", Strip(kStingerFrames, [](int frame) { return PaintStinger(frame, 1.0); })},
            {"imgEnemy2.png", TurnForScreen(PaintSaucer(1.0))},
            {"imgFire.png", PaintExplosion(80, 7)},
            {"imgGameOver.png", TurnForScreen(PaintGameOver(1.0))},
        };
        bool written = true;
        for (const auto& picture : pictures)
            written = SavePicture(picture.picture, folder.filePath(picture.name)) && written;
        return written;
    });
}
