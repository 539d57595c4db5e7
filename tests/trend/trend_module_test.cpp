// The trend window's module as the program finds and loads it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QChartView>
#include <QLineSeries>

#include <QFileInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include "fakes/scratch_dir.h"
#include "fakes/snapshots.h"
#include "modules/module_loader.h"
#include "trend/trend_module.h"

namespace {

// Loads the trend module through the program's own loader, from the folder it was built into, from
// scratch folders and from the folders a program would search. The loader returns a function that
// makes the view, or null with a reason in `why`. The first test then uses that function as the
// program would, handing over kept snapshots, showing the window and destroying the view.
const QString kBuiltFolder = QFileInfo(QStringLiteral(ZELTRIK_TREND_MODULE_FILE)).absolutePath();

// Looks the window up by its title among the application's top-level widgets, because the test
// holds only the view's interface. Hidden windows are in that list too, hence the check for
// visibility.
QWidget* ShownTrendWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("TALVEN Remote Control Tester - Trend")) return w;
    return nullptr;
}

TEST(TrendModule, TheBuiltOneMakesAWindowThatGoesOnFromTheKeptSnapshots) {
    QString why;
    const MakeTrendViewFunction make = LoadTrendModule({kBuiltFolder}, why);
    ASSERT_NE(make, nullptr) << why.toStdString();
    QWidget panel;
    panel.show();
    TrendModel kept;
    const auto now = std::chrono::system_clock::now();
    kept.Add(Shown(now, "12.00"));
    std::unique_ptr<TrendView> view(make(FilePrompts{}, std::move(kept)));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ShownTrendWindow(), nullptr);
    view->ShowBeside(&panel);
    view->Observe(Shown(now + std::chrono::seconds(1), "12.10"));
    QWidget* window = ShownTrendWindow();
    ASSERT_NE(window, nullptr);
    // Summed over all charts and series, since a quantity may be spread over several series of the
    // same name.
    qsizetype voltagePoints = 0;
    for (const QChartView* chart : window->findChildren<QChartView*>())
        for (QAbstractSeries* series : chart->chart()->series())
            if (series->name() == QStringLiteral("Voltage"))
                voltagePoints += qobject_cast<QLineSeries*>(series)->count();
    EXPECT_EQ(voltagePoints, 2) << "the kept snapshot and the one after it";
    view.reset();
    EXPECT_EQ(ShownTrendWindow(), nullptr) << "the window goes with its view";
}

TEST(TrendModule, OneMissingFromEveryFolderIsNamedWithTheFolders) {
    const ScratchDir dir;
    const QString a = QString::fromStdString(dir / "a");
    const QString b = QString::fromStdString(dir / "b");
    std::filesystem::create_directory(dir / "a");
    std::filesystem::create_directory(dir / "b");
    QString why;
    EXPECT_EQ(LoadTrendModule({a, b}, why), nullptr);
    // The folders are named in the order they were searched.
    EXPECT_EQ(why, QStringLiteral("zeltrik-trend.so is in none of %1, %2").arg(a, b));
}

// A broken install is reported, not passed over for another copy.
TEST(TrendModule, OneThatDoesNotLoadGivesTheLoadersReason) {
    const ScratchDir broken;
    const QString folder = QString::fromStdString(broken.Path().string());
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the loader opens it.
    std::ofstream(broken.Path() / "zeltrik-trend.so") << "not a shared object\n";
    QString why;
    // The second folder holds a module that loads, so a null result proves that the search stops
    // at the first file found.
    EXPECT_EQ(LoadTrendModule({folder, kBuiltFolder}, why), nullptr);
    EXPECT_TRUE(why.contains(folder + QStringLiteral("/zeltrik-trend.so"))) << why.toStdString();
}

TEST(TrendModule, TheBuiltProgramFindsItBesideItself) {
    QString why;
    EXPECT_NE(LoadTrendModule(ModuleFolders(QStringLiteral(ZELTRIK_PROGRAM_FOLDER)), why), nullptr)
        << why.toStdString();
}

TEST(TrendModule, AnInstalledProgramLooksInItsLibraryFolderFirstThenBesideItself) {
    const QStringList folders = ModuleFolders(QStringLiteral("/opt/zeltrik/bin"));
    ASSERT_EQ(folders.size(), 2);
    // Only the two ends of the path are checked, as the library folder's name between them can
    // differ between systems.
    EXPECT_TRUE(folders[0].startsWith(QStringLiteral("/opt/zeltrik/"))) << folders[0].toStdString();
    EXPECT_TRUE(folders[0].endsWith(QStringLiteral("/zeltrik/modules"))) << folders[0].toStdString();
    EXPECT_EQ(folders[1], QStringLiteral("/opt/zeltrik/bin"));
}

}  // namespace
