// The floor for start-up figures: a Qt Widgets program that shows one window of
// the panel's size and exits as soon as it is on screen. With --text the window
// holds one line of text, so that the program pays for loading the fonts too;
// with --exit-when-shown it ends right there, as the start-up probe does under
// the same option.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>

#include "first_shown.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool text = false;
    bool exitWhenShown = false;
    for (int i = 1; i < argc; ++i) {
        text = text || std::strcmp(argv[i], "--text") == 0;
        exitWhenShown = exitWhenShown || std::strcmp(argv[i], "--exit-when-shown") == 0;
    }
    if (exitWhenShown)
        ExitWhenShown();
    else
        WatchFirstShown([] { QTimer::singleShot(0, QCoreApplication::quit); });
    QWidget window;
    window.resize(572, 390);
    if (text) new QLabel("TALVEN Remote Control Tester", &window);
    window.show();
    return QApplication::exec();
}
