// The floor for start-up figures: a Qt Widgets program that shows one window of
// the panel's size and exits as soon as it is on screen.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "first_shown.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WatchFirstShown([] { QTimer::singleShot(0, QCoreApplication::quit); });
    QWidget window;
    window.resize(572, 390);
    window.show();
    return QApplication::exec();
}
