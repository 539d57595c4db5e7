// The program's own entry with --headless, in this process, on no platform at
// all (QT_QPA_PLATFORM names none that exists): while it polls, the
// application is Qt Core's and no widget exists; a signal ends it with 1.
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/panel_tools.h"
#include "modules/module_loader.h"

namespace {

// Enough checks to span more than one poll cycle of the default period.
constexpr int kChecks = 15;
constexpr int kCheckEveryMs = 100;

TEST(HeadlessProcess, HasNoGuiApplicationAndNoWidgetWhilePolling) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ::setenv("ZELTRIK_COM2", dir.filePath("no-such-device").toLocal8Bit().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", "/nonexistent/zeltrik-test", 1);
    ::setenv("QT_QPA_PLATFORM", "nonexistent", 1);
    SetModuleFolders({QStringLiteral(ZELTRIK_BUILT_MODULES)});

    char program[] = "zeltrik", headless[] = "--headless", scpi[] = "--scpi", where[] = "127.0.0.1:0";
    char* argv[] = {program, headless, scpi, where, nullptr};
    int checks = 0;
    bool guiApplication = false;
    int widgets = 0;
    QTimer* check = nullptr;
    const int status = ProgramMain(4, argv, [&] {
        check = new QTimer(QCoreApplication::instance());
        QObject::connect(check, &QTimer::timeout, [&] {
            guiApplication = guiApplication || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
            widgets = std::max(widgets, static_cast<int>(QApplication::allWidgets().size()));
            if (++checks == kChecks) ::raise(SIGTERM);
        });
        check->start(kCheckEveryMs);
    });
    QDir::setCurrent(previous);

    EXPECT_EQ(status, 1);
    EXPECT_GE(checks, kChecks);
    EXPECT_FALSE(guiApplication);
    EXPECT_EQ(widgets, 0);
}

}  // namespace
