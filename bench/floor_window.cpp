// The floor for start-up figures: a Qt Widgets program that shows one window of
// the panel's size and exits as soon as it is on screen. With --text the window
// holds one line of text, so that the program pays for loading the fonts too.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>

#include "first_shown.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    WatchFirstShown([] { QTimer::singleShot(0, QCoreApplication::quit); });
    QWidget window;
    window.resize(572, 390);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) new QLabel("TALVEN Remote Control Tester", &window);
    window.show();
    return QApplication::exec();
}
