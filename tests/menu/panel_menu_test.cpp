// The panel's context menu: entries on the right mouse button and their shortcuts.
#include <QAction>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "menu/about_box.h"
#include "menu/panel_menu.h"
#include "zeltrik_version.h"

namespace {

// The policy tells Qt to build the context menu from the widget's own actions, so checking it
// together with the action list covers the menu without opening one.
TEST(PanelMenu, EntriesAreTheSurfacesContextMenuInTheOrderAdded) {
    QWidget surface;
    PanelMenu menu(&surface);
    menu.Add(QStringLiteral("First"), QKeySequence(), [] {});
    menu.Add(QStringLiteral("Second"), QKeySequence(), [] {});
    EXPECT_EQ(surface.contextMenuPolicy(), Qt::ActionsContextMenu);
    const auto actions = surface.actions();
    // Stops the test on a wrong count, since the lines below index the list.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "First");
    EXPECT_EQ(actions[1]->text(), "Second");
}

TEST(PanelMenu, AShortcutRunsItsEntryWhereverTheFocusIsInTheWindow) {
    QWidget window;
    auto* surface = new QWidget(&window);
    auto* focused = new QWidget(&window);
    focused->setFocusPolicy(Qt::StrongFocus);
    PanelMenu menu(surface);
    int runs = 0;
    menu.Add(QStringLiteral("Run"), QKeySequence(Qt::CTRL | Qt::Key_T), [&] { ++runs; });
    window.show();
    // Qt matches shortcuts only in a window that is shown and active, so the key must wait for
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // The focus is on a sibling of the surface, so a shortcut limited to the surface or its
    // children would not run.
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
}

TEST(About, GivesVersionLicenceAndQt) {
    const QString text = AboutText();
    EXPECT_TRUE(text.contains(QLatin1String(kProgramVersion)));
    EXPECT_TRUE(text.contains(QStringLiteral("GNU General Public License, version 3")));
    // qVersion() gives the Qt library loaded at run time, which may differ from the one compiled
    // against.
    EXPECT_TRUE(text.contains(QStringLiteral("Qt ") + QLatin1String(qVersion())));
}

}  // namespace
