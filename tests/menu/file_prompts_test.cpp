// What the tools share to ask for a file and to tell of a failed write.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "menu/file_prompts.h"

namespace {

TEST(FilePrompts, TheSuggestedFileIsInTheWorkingDirectoryNamedAfterTheMoment) {
    const QFileInfo suggested(SuggestedPath(QStringLiteral("zeltrik"), QStringLiteral("csv")));
    EXPECT_EQ(suggested.absolutePath(), QDir::current().absolutePath());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^zeltrik-\\d{8}-\\d{6}\\.csv$")).match(suggested.fileName()).hasMatch())
        << suggested.fileName().toStdString();
}

TEST(FilePrompts, TheFailureBoxNamesTheFileAndDoesNotHoldUpItsCaller) {
    QWidget parent;
    parent.show();
    // A box that waited for the user would run this within its own loop, and be closed by it.
    bool waited = false;
    QTimer::singleShot(0, &parent, [&] {
        waited = true;
        for (QMessageBox* open : parent.findChildren<QMessageBox*>()) open->done(QMessageBox::Ok);
    });
    UserFilePrompts().reportWriteFailure(&parent, QStringLiteral("Record readings"), "/no/such/dir/r.csv");
    EXPECT_FALSE(waited);
    QMessageBox* box = parent.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Record readings"));
    EXPECT_EQ(box->text(), QStringLiteral("Cannot write /no/such/dir/r.csv"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_TRUE(box->isVisible());
    box->close();
}

}  // namespace
