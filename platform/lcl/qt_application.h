#pragma once

class QApplication;

// The one Qt application object, made on first use so that cursors and windows
// work from the first unit start on.
QApplication& EnsureQtApplication();
