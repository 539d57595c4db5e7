/*
 * Presents the controller's step list as a table, one row a step, with the newest result of each.
 * The steps and results stay in the controller and are read on every data() call; the model keeps
 * only which row is running, where each step's newest result lies, and how far it has counted in
 * which run. The loaded signal goes to Reload, which resets all of that, and changed goes to
 * Update, which works out the rows that look different and tells the views.
 */
#include "sequence/step_table_model.h"

#include <algorithm>

#include <QBrush>
#include <QColor>
#include <QFont>

#include "sequence/run_texts.h"
#include "sequence/sequence_controller.h"

namespace sequence {
namespace {

// Indexed by column number in headerData, so the order must be that of the column constants that
// data() switches on.
const char* const kHeaders[StepTableModel::kColumnCount] = {
    "Dwell (s)", "V", "A", "W", "Checks", "Result",
};

const QColor kRunningBackground(0xff, 0xe8, 0x8c);
const QColor kPassText(0x1b, 0x6e, 0x20);
const QColor kFailText(0xb0, 0x1c, 0x1c);

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

StepTableModel::StepTableModel(const SequenceController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {
    // Passing this as the context object ends both connections with the model. The controller is
    // held by reference and must outlive it.
    connect(&controller, &SequenceController::loaded, this, [this] { Reload(); });
    connect(&controller, &SequenceController::changed, this, [this] { Update(); });
    // Picks up steps and a run that the controller already had before the signals were connected.
    Reload();
}

int StepTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no children, so a valid parent gets zero rows; the steps hang under the invalid
    // root index.
    return parent.isValid() ? 0 : static_cast<int>(controller_.steps().size());
}

int StepTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant StepTableModel::data(const QModelIndex& index, int role) const {
    // The row is checked against the controller's present steps, while latest_ has the length it
    // was given at the last reset. The two agree as long as a changed step list is announced
    // through loaded.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const Step& step = controller_.steps()[row];
    const bool running = running_ == index.row();
    // latest_ holds a position in the run's results, not a pointer, so it stays good when that
    // vector grows and reallocates. Null here means no run, or no result yet for this step.
    const StepResult* result =
        latest_[row] && controller_.run() ? &controller_.run()->results()[*latest_[row]] : nullptr;
    switch (role) {
        case Qt::ToolTipRole:
            // The texts that a narrow column cuts short.
            if (index.column() != kChecks && index.column() != kResult) return {};
            // The tooltip is the same text as the cell, so both roles share the switch below.
            [[fallthrough]];
        case Qt::DisplayRole:
            switch (index.column()) {
                case kDwell: return Text(NumberText(step.dwellSeconds));
                case kVoltage: return Text(NumberText(step.voltage));
                case kCurrent: return Text(NumberText(step.current));
                case kPower: return step.power ? QString::number(*step.power) : QString();
                case kChecks: return Text(ChecksText(step));
                case kResult:
                    if (running) return QStringLiteral("running");
                    return result ? Text(ResultText(*result)) : QString();
            }
            return {};
        case Qt::TextAlignmentRole:
            // Relies on the numeric columns coming first, with kPower the last of them.
            if (index.column() <= kPower) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (running) return QBrush(kRunningBackground);
            return {};
        case Qt::FontRole:
            if (running) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            // A running row says "running", so the colour of an earlier pass or fail must not show
            // through. Outcomes other than Pass and Fail keep the view's own colour.
            if (index.column() != kResult || running || !result) return {};
            if (result->outcome == Outcome::Pass) return QBrush(kPassText);
            if (result->outcome == Outcome::Fail) return QBrush(kFailText);
            return {};
    }
    return {};
}

QVariant StepTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    // Rows count from 0 but people count steps from 1: section 0 is headed 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= kColumnCount) return {};
    return QString::fromLatin1(kHeaders[section]);
}

void StepTableModel::Reload() {
    beginResetModel();
    running_.reset();
    latest_.assign(controller_.steps().size(), std::nullopt);
    // With no run remembered, the Update below sees any existing run as new and counts its results
    // from the first.
    countedRun_ = nullptr;
    counted_ = 0;
    endResetModel();
    // Comes after endResetModel because Update may emit dataChanged, which has no place inside a
    // reset.
    Update();
}

// Each row whose look changed is told alone: one range from the last row back
// to the first would have the view draw every row between them again, and a
// row told without a change is drawn again for nothing. A running row shows
// "running" whatever its latest result, so a result shows once it stops.
void StepTableModel::Update() {
    const SequenceRun* run = controller_.run();
    const std::optional<int> wasRunning = running_;
    bool all = false;
    // A run is known by its address. A result list shorter than what was already counted also
    // means a fresh start, and the old positions in latest_ would point past its end.
    if (run != countedRun_ || (run && run->results().size() < counted_)) {
        latest_.assign(controller_.steps().size(), std::nullopt);
        countedRun_ = run;
        counted_ = 0;
        all = true;
    }
    running_.reset();
    if (run && run->phase() == SequenceRun::Phase::Running) running_ = static_cast<int>(run->stepIndex());
    std::vector<int> moved;
    // When the run moves from row 2 to row 3, both are noted: 2 loses its highlight and 3 gains
    // it.
    if (wasRunning != running_) {
        if (wasRunning) moved.push_back(*wasRunning);
        if (running_) moved.push_back(*running_);
    }
    if (run) {
        const std::vector<StepResult>& results = run->results();
        for (; counted_ < results.size(); ++counted_) {
            const std::size_t step = results[counted_].step;
            // A result for a step outside the table is skipped but still counted, so it is not
            // looked at again.
            if (step >= latest_.size()) continue;
            // Results are taken in order, so a step that ran more than once ends with its last
            // one.
            latest_[step] = counted_;
            if (running_ != static_cast<int>(step)) moved.push_back(static_cast<int>(step));
        }
    }
    // An empty table has no valid corner indexes to report.
    if (rowCount() == 0) return;
    if (all) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
        return;
    }
    // A row can be noted twice: going from 2 to 3 with a new result for 2 gives 2, 3, 2. Sorting
    // first matters, since unique removes only neighbouring duplicates; 2 and 3 remain.
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    for (const int row : moved) emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

}  // namespace sequence
