// The loaded steps as a table: what each sets and checks, and its last
// result; the running step marked.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QAbstractTableModel>

namespace sequence {

class SequenceController;
class SequenceRun;

class StepTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kDwell, kVoltage, kCurrent, kPower, kChecks, kResult, kColumnCount };

    explicit StepTableModel(const SequenceController& controller, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The row of the step whose setpoints are out now; none between runs and
    // while waiting for the supply or to switch off.
    std::optional<int> RunningRow() const { return running_; }

private:
    void Reload();
    void Update();

    const SequenceController& controller_;
    std::optional<int> running_;
    // Each step's latest result, an index into the run's results.
    std::vector<std::optional<std::size_t>> latest_;
    const SequenceRun* countedRun_ = nullptr;  // whose results latest_ holds
    std::size_t counted_ = 0;
};

}  // namespace sequence
