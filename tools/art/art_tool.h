#pragma once
#include <QDir>

#include <functional>

// Runs a generator: a Qt application without a display, and the folder to write into (the
// repository's resources/ unless the first argument names another). Returns the exit code.
int RunArtTool(int argc, char** argv, const std::function<bool(const QDir& folder)>& draw);
