// "Record readings…" on the panel's context menu, with the file dialog and the
// warning box answered by the test.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#include "fakes/file_size_limit.h"
#include "fakes/scratch_dir.h"
#include "fakes/snapshots.h"
#include "menu/panel_menu.h"
#include "record/csv_row.h"
#include "record/record_tool.h"

namespace {

namespace fs = std::filesystem;

// One entry for each time the tool opens the file dialog, so the size of asked shows whether it
// asked at all.
struct Asked {
    QString caption;
    QString suggested;
    bool appends;
};
// One entry for each warning box, with the text it names as the target: the bare path, or the path
// followed by a reason in parentheses.
struct Reported {
    QWidget* parent;
    QString caption;
    std::string path;
};

class RecordToolTest : public testing::Test {
protected:
    // The first function stands in for the file dialog, the second for the warning box. Both reach
    // the fixture through this, so answer is read when the dialog opens and a test may set it
    // after building the tool. A tool must not outlive the fixture.
    FilePrompts Prompts() {
        return {[this](QWidget*, const QString& caption, const QString& suggested, const QString&, bool appends) {
                    asked.push_back({caption, suggested, appends});
                    return answer;
                },
                [this](QWidget* parent, const QString& caption, const std::string& path) {
                    reported.push_back({parent, caption, path});
                }};
    }
    // Looked up afresh on each call. value(0) gives a null pointer for an empty list where an
    // index would be out of range, so ASSERT_NE can report a missing entry. The tool's entry has
    // to be the first action on the surface.
    QAction* Entry() const { return surface.actions().value(0); }
    std::string Path(const char* name) const { return dir_ / name; }

    // Declared before menu, which is given its address, so it is destroyed after it. The tools are
    // locals of the tests and go before both.
    QWidget surface;
    PanelMenu menu{&surface};
    // Left empty it plays a cancelled dialog, since no file was chosen.
    QString answer;
    std::vector<Asked> asked;
    std::vector<Reported> reported;
    ScratchDir dir_;
};

TEST_F(RecordToolTest, TheEntryStartsARecordingInTheChosenFileAndStopsIt) {
    RecordTool tool(menu, &surface, Prompts());
    ASSERT_NE(Entry(), nullptr);
    EXPECT_EQ(Entry()->text(), QStringLiteral("Record readings…"));
    EXPECT_EQ(Entry()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));

    answer = QString::fromStdString(Path("r.csv"));
    Entry()->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Record readings"));
    EXPECT_TRUE(asked[0].appends) << "an existing file is appended to, so the dialog does not ask to replace it";
    // The suggestion is checked in two parts, folder and name, because the digits in the name
    // differ from run to run and only their pattern can be compared.
    const QFileInfo suggested(asked[0].suggested);
    EXPECT_EQ(suggested.absolutePath(), QDir::current().absolutePath());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^zeltrik-\\d{8}-\\d{6}\\.csv$")).match(suggested.fileName()).hasMatch())
        << suggested.fileName().toStdString();
    EXPECT_TRUE(tool.Recording());
    EXPECT_EQ(Entry()->text(), QStringLiteral("Stop recording"));

    tool.Observe(FullCycle());
    Entry()->trigger();
    // Sent after the stop on purpose: the file size below has room for the header and one row, so
    // a row from this call would show.
    tool.Observe(FullCycle());
    EXPECT_FALSE(tool.Recording());
    EXPECT_EQ(Entry()->text(), QStringLiteral("Record readings…"));
    EXPECT_EQ(asked.size(), 1u) << "stopping asks nothing";
    EXPECT_EQ(fs::file_size(Path("r.csv")), CsvHeaderLine().size() + CsvRow(FullCycle()).size());
    EXPECT_TRUE(reported.empty());
}

TEST_F(RecordToolTest, ACancelledDialogRecordsNothing) {
    RecordTool tool(menu, &surface, Prompts());
    // The answer was never set, so the dialog returns an empty name; that must neither start a
    // recording nor bring up a warning.
    Entry()->trigger();
    EXPECT_FALSE(tool.Recording());
    EXPECT_EQ(Entry()->text(), QStringLiteral("Record readings…"));
    EXPECT_TRUE(reported.empty());
}

TEST_F(RecordToolTest, AFileFromTheCommandLineRecordsFromTheFirstSnapshot) {
    // The file is opened by the caller and handed over, so the tool is recording as soon as it is
    // built, without the entry being triggered.
    RecordTool tool(menu, &surface, Prompts(), CsvFile::Open(Path("r.csv")));
    EXPECT_TRUE(tool.Recording());
    EXPECT_EQ(Entry()->text(), QStringLiteral("Stop recording"));
    tool.Observe(FullCycle());
    // The size is read while the recording is still running, so the row must have reached the disk
    // without a stop or a close.
    EXPECT_EQ(fs::file_size(Path("r.csv")), CsvHeaderLine().size() + CsvRow(FullCycle()).size());
}

TEST_F(RecordToolTest, AFileThatCannotBeOpenedGivesOneBoxOnThePanel) {
    RecordTool tool(menu, &surface, Prompts());
    answer = QString::fromStdString(Path("missing/r.csv"));
    Entry()->trigger();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].parent, &surface);
    EXPECT_EQ(reported[0].caption, QStringLiteral("Record readings"));
    // The box names the path with the reason after it, so the user learns why the open failed.
    EXPECT_EQ(reported[0].path, Path("missing/r.csv") + " (its folder does not exist)");
    EXPECT_FALSE(tool.Recording());
    EXPECT_EQ(Entry()->text(), QStringLiteral("Record readings…"));
}

TEST_F(RecordToolTest, AFullDiskGivesOneBoxAndTheEntryStartsAgain) {
    RecordTool tool(menu, &surface, Prompts(), CsvFile::Open(Path("r.csv")));
    {
        // Set after Open has written its header. The header takes 158 bytes and a row 81, so the
        // limit is 244: the first row ends at 239 and the second would need 320. The three
        // snapshots after that meet a stopped recording and must not bring up further boxes.
        FileSizeLimit limit(CsvHeaderLine().size() + CsvRow(FullCycle()).size() + 5);
        for (int i = 0; i < 5; ++i) tool.Observe(FullCycle());
    }
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].caption, QStringLiteral("Record readings"));
    EXPECT_EQ(reported[0].path, Path("r.csv"));
    EXPECT_FALSE(tool.Recording());
    EXPECT_EQ(Entry()->text(), QStringLiteral("Record readings…"));
}

}  // namespace
