#include "tools/art/art_tool.h"

#include <QGuiApplication>

#include <cstdlib>

int RunArtTool(int argc, char** argv, const std::function<bool(const QDir& folder)>& draw)
{
    // Lettering needs the font database, which needs a platform; no window is ever shown.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(ZANDROVEL_RESOURCES_DIR));
    if (!QDir().mkpath(folder.path()))
        return EXIT_FAILURE;
    return draw(folder) ? EXIT_SUCCESS : EXIT_FAILURE;
}
