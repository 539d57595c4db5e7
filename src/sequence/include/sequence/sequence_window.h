// The window "TALVEN Remote Control Tester - Sequence": load a sequence file,
// see its steps, run them a number of times, follow the run and save its
// report. A person at the panel stays in charge meanwhile: the window never
// holds up the panel, and closing it leaves a run going.
#pragma once

#include <QTimer>
#include <QWidget>

#include "sequence/sequence_prompts.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace sequence {

class CachedProgressBar;
class SequenceController;
class SteadyLabel;
class StepTableModel;

class SequenceWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxRepeat = 9999;

    SequenceWindow(SequenceController& controller, SequencePrompts prompts, QWidget* parent = nullptr);

    // Loads the file's steps, or shows why it was refused and loads nothing.
    bool LoadFile(const QString& path);
    // Names the file of the steps the controller holds, loaded elsewhere.
    void ShowLoaded(const QString& name);
    int Repeat() const;
    void SetRepeat(int repeat);
    const StepTableModel& Model() const { return *model_; }
    const SequenceController& Controller() const { return controller_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LoadAsked();
    void SaveReportAsked();
    void FitTable();
    void ShowState();
    void ShowProgress();

    SequenceController& controller_;
    SequencePrompts prompts_;
    StepTableModel* model_;
    QLabel* file_;
    QTableView* table_;
    QSpinBox* repeat_;
    QPushButton* load_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* save_;
    CachedProgressBar* progress_;
    SteadyLabel* status_;
    // Redraws the time left once a second, only while a step runs and the
    // window is shown.
    QTimer progressTimer_;
};

}  // namespace sequence
