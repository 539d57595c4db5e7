// The trend window: output voltage and current, each on an axis of its own,
// with their limits dashed, and the output power in a second chart below,
// against the last minutes of time. It keeps the snapshots while it is closed
// and draws only while it is shown; its charts exist from the first showing.
#pragma once

#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include <QWidget>

#include "trend/trend_view.h"

class QChart;
class QComboBox;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

class TrendWindow : public QWidget, public TrendView {
    Q_OBJECT

public:
    // Goes on from the snapshots kept before it was made.
    explicit TrendWindow(FilePrompts prompts, TrendModel kept = TrendModel());

    void Observe(const PanelSnapshot& snapshot) override;
    void ShowBeside(const QWidget* panel) override;
    // A PNG of the two charts; false when it could not be written.
    bool SaveImage(const QString& path);

    const TrendModel& Model() const { return model_; }
    // The series that draw a quantity, one for each stretch of its line.
    const std::vector<QLineSeries*>& SeriesOf(TrendQuantity quantity) const {
        return series_[static_cast<std::size_t>(quantity)];
    }
    const QDateTimeAxis* TimeAxis() const { return voltageTime_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Build();
    void AddQuantity(TrendQuantity quantity, QChart* chart, QDateTimeAxis* time, QValueAxis* values);
    void Redraw();
    void SaveImageAsked();

    FilePrompts prompts_;
    TrendModel model_;
    TrendRange shown_{};
    QComboBox* span_ = nullptr;
    QWidget* plot_ = nullptr;
    QDateTimeAxis* voltageTime_ = nullptr;
    QDateTimeAxis* powerTime_ = nullptr;
    std::array<QValueAxis*, kTrendQuantities> valueAxis_{};
    std::array<std::pair<double, double>, kTrendQuantities> axisWanted_{};
    std::array<QChart*, kTrendQuantities> chartOf_{};
    std::array<QDateTimeAxis*, kTrendQuantities> timeOf_{};
    std::array<std::vector<QLineSeries*>, kTrendQuantities> series_;
};
