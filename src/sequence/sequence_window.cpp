/*
 * Lays out the window and turns clicks into calls on the controller. The way back is the
 * controller's changed signal: ShowState then reads the controller afresh and sets buttons, status
 * and progress, so the window keeps no copy of the run's state. While a step runs and the window
 * is visible, a timer calls ShowProgress instead. Column and row sizes follow the model's resets
 * alone.
 */
#include "sequence/sequence_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "sequence/cached_cell_delegate.h"
#include "sequence/cached_progress_bar.h"
#include "sequence/run_texts.h"
#include "sequence/sequence_controller.h"
#include "sequence/sequence_file.h"
#include "sequence/steady_label.h"
#include "sequence/step_table_model.h"
#include "version/identity.h"

namespace sequence {
namespace {

const QString kLoadCaption = QStringLiteral("Load sequence");
const QString kSaveCaption = QStringLiteral("Save report");
const QString kCsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");
// The bar counts in thousandths of the whole run, so a quarter done is 250.
constexpr int kProgressSteps = 1000;
// The time left is shown in whole seconds.
constexpr std::chrono::milliseconds kProgressInterval{1000};

QPushButton* NewButton(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Measures each cell as the running row draws it, in bold, so that the
// columns sized once for the steps fit whichever row runs.
class BoldMeasured : public CachedCellDelegate {
public:
    using CachedCellDelegate::CachedCellDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem bold(option);
        bold.font.setBold(true);
        // The option carries its font and its metrics separately; setting one leaves the other as
        // it was, so both are replaced to agree.
        bold.fontMetrics = QFontMetrics(bold.font);
        return CachedCellDelegate::sizeHint(bold, index);
    }
};

}  // namespace

// The controller is held by reference and must outlive the window. The model is the window's child
// and is deleted with it.
SequenceWindow::SequenceWindow(SequenceController& controller, SequencePrompts prompts, QWidget* parent)
    : QWidget(parent, Qt::Window),
      controller_(controller),
      prompts_(std::move(prompts)),
      model_(new StepTableModel(controller, this)),
      file_(new QLabel(QStringLiteral("No sequence loaded"))),
      table_(new QTableView),
      repeat_(new QSpinBox),
      load_(NewButton(QStringLiteral("Load…"), "load")),
      start_(NewButton(QStringLiteral("Start"), "start")),
      stop_(NewButton(QStringLiteral("Stop"), "stop")),
      save_(NewButton(QStringLiteral("Save report…"), "saveReport")),
      progress_(new CachedProgressBar),
      status_(new SteadyLabel) {
    setWindowTitle(QString::fromLatin1(kProduct) + QStringLiteral(" - Sequence"));
    file_->setObjectName(QStringLiteral("file"));
    file_->setWordWrap(true);
    // Lets a person copy the reason a file was refused.
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_->setObjectName(QStringLiteral("steps"));
    table_->setModel(model_);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setWordWrap(false);
    // A view does not take ownership of its delegate, so the table is made its parent.
    auto* cells = new BoldMeasured(table_);
    cells->DrawGridOf(*table_);
    table_->setItemDelegate(cells);
    // Sized to the contents once a file is loaded, not at every change of a
    // running step, which would measure every cell again.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The last column, the results, takes whatever width the others leave.
    table_->horizontalHeader()->setStretchLastSection(true);
    // Room around the short setpoints, so that the columns do not run together.
    table_->horizontalHeader()->setMinimumSectionSize(56);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    repeat_->setObjectName(QStringLiteral("repeat"));
    // Starting at 1 keeps a run of no rounds from being asked for here.
    repeat_->setRange(1, kMaxRepeat);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setRange(0, kProgressSteps);
    status_->label()->setObjectName(QStringLiteral("status"));

    auto* top = new QHBoxLayout;
    top->addWidget(load_);
    top->addWidget(file_, 1);
    auto* controls = new QHBoxLayout;
    auto* repeatLabel = new QLabel(QStringLiteral("Repeat:"));
    repeatLabel->setBuddy(repeat_);
    controls->addWidget(repeatLabel);
    controls->addWidget(repeat_);
    controls->addWidget(start_);
    controls->addWidget(stop_);
    controls->addStretch();
    controls->addWidget(save_);
    // The widgets above were made without a parent. Adding their rows to the layout set on the
    // window makes them its children, and it deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addLayout(controls);
    layout->addWidget(progress_);
    layout->addWidget(status_);

    connect(load_, &QPushButton::clicked, this, [this] { LoadAsked(); });
    connect(start_, &QPushButton::clicked, this, [this] { controller_.Start(Repeat()); });
    connect(stop_, &QPushButton::clicked, this, [this] { controller_.Stop(); });
    connect(save_, &QPushButton::clicked, this, [this] { SaveReportAsked(); });
    // Before a run the time left is that of all rounds, so it changes with the number.
    connect(repeat_, &QSpinBox::valueChanged, this, [this] { ShowProgress(); });
    connect(&controller_, &SequenceController::changed, this, [this] { ShowState(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { FitTable(); });
    progressTimer_.setInterval(kProgressInterval);
    connect(&progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });

    setMinimumSize(560, 320);
    resize(760, 400);
    // The controller may already hold steps or a run when the window is made, and no signal will
    // tell of them again; both are shown by hand once.
    FitTable();
    ShowState();
}

void SequenceWindow::FitTable() {
    // Fixed sections still take sizes set from code. The widths come from the delegate's sizeHint,
    // thus from bold text.
    table_->resizeColumnsToContents();
    table_->resizeRowsToContents();
}

bool SequenceWindow::LoadFile(const QString& path) {
    // Checked before the file is read, so that the label goes on naming the steps that are
    // running.
    if (controller_.Active()) return false;
    const QString name = QFileInfo(path).fileName();
    SequenceFile file = ReadSequenceFile(QFile::encodeName(path).toStdString(), controller_.Maxima());
    if (file.error) {
        // A refusal also drops the steps loaded before. Otherwise Start would run the old file
        // while the label names the refused one. The last run goes too, and with it the report to
        // save.
        controller_.Load({});
        file_->setStyleSheet(QStringLiteral("color: #b01c1c"));
        file_->setText(QStringLiteral("%1 refused: %2").arg(name, QString::fromStdString(file.error->message)));
        return false;
    }
    controller_.Load(std::move(file.steps), name.toStdString());
    // Comes after Load, since the count is taken from the controller's steps.
    ShowLoaded(name);
    return true;
}

void SequenceWindow::ShowLoaded(const QString& name) {
    const auto count = static_cast<int>(controller_.steps().size());
    // Takes away the red that an earlier refusal left.
    file_->setStyleSheet(QString());
    file_->setText(count == 1 ? QStringLiteral("%1: 1 step").arg(name)
                              : QStringLiteral("%1: %2 steps").arg(name).arg(count));
}

int SequenceWindow::Repeat() const { return repeat_->value(); }

// The spin box holds the value to its range: 0 becomes 1 and 10000 becomes 9999.
void SequenceWindow::SetRepeat(int repeat) { repeat_->setValue(repeat); }

void SequenceWindow::LoadAsked() {
    const QString path = prompts_.askOpenPath(this, kLoadCaption, kCsvFilter);
    // LoadFile asks again whether a run is active, as one may have begun while the dialog was
    // open.
    if (!path.isEmpty()) LoadFile(path);
}

void SequenceWindow::SaveReportAsked() {
    const QString path = prompts_.save.askSavePath(
        this, kSaveCaption, SuggestedPath(QStringLiteral("sequence"), QStringLiteral("csv")), kCsvFilter, false);
    if (path.isEmpty()) return;
    // Taken after the dialog closes, so results that came in meanwhile are in it.
    const std::string report = controller_.Report();
    // QSaveFile writes to a temporary file and replaces the target only in commit. When opening or
    // writing fails, commit is skipped and a file already at the path stays as it was.
    QSaveFile out(path);
    const bool written =
        out.open(QIODevice::WriteOnly) &&
        out.write(report.data(), static_cast<qint64>(report.size())) == static_cast<qint64>(report.size()) &&
        out.commit();
    if (!written) prompts_.save.reportWriteFailure(this, kSaveCaption, QFile::encodeName(path).toStdString());
}

void SequenceWindow::ShowState() {
    const SequenceRun* run = controller_.run();
    const bool active = controller_.Active();
    load_->setEnabled(!active);
    repeat_->setEnabled(!active);
    start_->setEnabled(!active && !controller_.steps().empty());
    // Active() is true only with a run, so the pointer is followed only when there is one. Once
    // the run is switching off there is nothing left to stop.
    stop_->setEnabled(active && run->phase() != SequenceRun::Phase::SwitchingOff);
    // A report can be saved during a run as well, with the results so far.
    save_->setEnabled(run != nullptr);
    status_->SetText(run ? QString::fromStdString(run->StatusText()) : QString());
    // Keeps the running step in sight in a table longer than the window.
    if (const auto row = model_->RunningRow()) table_->scrollTo(model_->index(*row, 0));
    // While a step runs only the timer redraws the progress, and only while
    // the window is shown; otherwise it shows each change at once.
    const bool follow = controller_.Ticking() && isVisible();
    // Acts only when following begins or ends. Starting the timer at each change would begin its
    // second anew, and changes coming faster than that would keep it from ever firing. The
    // progress is drawn once at either turn, as the next tick is a second away or will not come.
    if (follow != progressTimer_.isActive()) {
        follow ? progressTimer_.start() : progressTimer_.stop();
        ShowProgress();
    } else if (!controller_.Ticking()) {
        ShowProgress();
    }
}

void SequenceWindow::ShowProgress() {
    const SequenceRun* run = controller_.run();
    if (run && run->stopReason()) {
        // The value is left alone, so the bar stays where the run stopped.
        progress_->setFormat(QStringLiteral("stopped"));
        return;
    }
    if (!run && controller_.steps().empty()) {
        progress_->setValue(0);
        progress_->setFormat(QString());
        return;
    }
    // A run keeps the number it was started with; the spin box counts only before there is one.
    const int repeat = run ? run->options().repeat : Repeat();
    double total = 0;
    // These are the run's own steps: Load refuses while it is active and drops it afterwards.
    for (const Step& step : controller_.steps()) total += step.dwellSeconds;
    total *= repeat;
    const auto left =
        run ? run->TimeLeft(controller_.Now())
            : std::chrono::duration_cast<SequenceRun::Clock::duration>(std::chrono::duration<double>(total));
    const double leftSeconds = std::chrono::duration<double>(left).count();
    // Steps of 30 s and 60 s run twice make 180 s; with 45 s left, 1 - 45 / 180 = 0.75 is done,
    // and the bar gets 750. Without a run all the time is left and the bar is at 0. A total of 0
    // would divide by zero and counts as nothing done.
    const double done = total > 0 ? 1 - leftSeconds / total : 0;
    // The text first: a new value draws the bar at once, and then with it.
    progress_->setFormat(QString::fromStdString(DurationText(left)) + QStringLiteral(" left"));
    // Clamped because QProgressBar ignores a value outside its range and would keep the old one.
    progress_->setValue(static_cast<int>(std::clamp(done, 0.0, 1.0) * kProgressSteps));
}

void SequenceWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Progress is not redrawn for a running step while the window is hidden. Here the timer is
    // found stopped, so ShowState starts it and draws the bar at once.
    ShowState();
}

void SequenceWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The run goes on; only the redrawing ends, until showEvent takes it up again.
    progressTimer_.stop();
}

}  // namespace sequence
