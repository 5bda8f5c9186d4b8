/*
 * Returns the running QApplication, or creates one once; argc and argv are static because
 * QApplication keeps referring to them.
 */
#include "platform/lcl/qt_application.h"

#include <QApplication>

QApplication& EnsureQtApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "zandrovel";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}
