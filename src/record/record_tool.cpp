/*
 * A single menu entry, also on Ctrl+R, starts and stops the recording. Toggle asks for a path when
 * nothing is being recorded and stops the recording otherwise. A failed open or write comes back
 * through the callback given to recording_, where ShowState rereads Active() for the entry's text
 * before the user is told.
 */
#include "record/record_tool.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>

namespace {

const QString kCaption = QStringLiteral("Record readings");

}  // namespace

RecordTool::RecordTool(PanelMenu& menu, QWidget* surface, FilePrompts prompts, std::unique_ptr<CsvFile> fromStart)
    : surface_(surface),
      prompts_(std::move(prompts)),
      recording_([this](const std::string& target) {
          ShowState();
          prompts_.reportWriteFailure(surface_, kCaption, target);
      }),
      entry_(menu.Add(QString(), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Toggle(); })) {
    // This overload never calls the report, so no prompt opens during construction.
    recording_.Start(std::move(fromStart));
    ShowState();
}

void RecordTool::Toggle() {
    if (recording_.Active()) {
        recording_.Stop();
    } else {
        const QString path =
            prompts_.askSavePath(surface_, kCaption, SuggestedPath(QStringLiteral("zeltrik"), QStringLiteral("csv")),
                                 QStringLiteral("CSV files (*.csv)"), true);
        if (!path.isEmpty()) recording_.Start(QFile::encodeName(path).toStdString());
    }
    ShowState();
}

void RecordTool::ShowState() {
    entry_->setText(recording_.Active() ? QStringLiteral("Stop recording") : kCaption + QStringLiteral("…"));
}
