/*
 * Draws the trend model in two charts that share one range of time. Snapshots go into the model
 * whether or not the window is visible, and Redraw carries them from there to the series. Build
 * must have run before Redraw gets past its visibility check, which showEvent sees to. The
 * per-quantity arrays, indexed by TrendQuantity, tie each quantity to its chart, axes and series.
 * A quantity has several series when its line is broken by gaps.
 */
#include "trend/trend_window.h"

#include "menu/beside_panel.h"

#include <algorithm>

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QValueAxis>

#include "version/identity.h"

namespace {

const QString kSaveCaption = QStringLiteral("Save image");

struct Look {
    const char* name;
    QColor color;
    bool dashed;
};

// Indexed by TrendQuantity, so the order must follow that enum. A limit has the colour of the
// value it bounds and differs by its dashes.
const Look kLooks[kTrendQuantities] = {
    {"Voltage", QColor(0x1f, 0x5f, 0xbf), false},      {"Current", QColor(0xc8, 0x3a, 0x1e), false},
    {"Power", QColor(0x2e, 0x8b, 0x3c), false},        {"Voltage limit", QColor(0x1f, 0x5f, 0xbf), true},
    {"Current limit", QColor(0xc8, 0x3a, 0x1e), true},
};

QValueAxis* NewValueAxis(const QString& title, const QColor& color) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleBrush(color);
    axis->setLabelFormat(QStringLiteral("%.3g"));
    return axis;
}

QChartView* NewView(QChart* chart) {
    chart->legend()->setAlignment(Qt::AlignTop);
    // A short stretch of each line, so that a limit's dashes tell it from its value.
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The view takes ownership of the chart, and the layout it is added to gives the view its
    // parent.
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

}  // namespace

TrendWindow::TrendWindow(FilePrompts prompts, TrendModel kept) : prompts_(std::move(prompts)), model_(std::move(kept)) {
    setWindowTitle(QString::fromLatin1(kProduct) + QStringLiteral(" - Trend"));
    // Below this the axes lose their labels.
    setMinimumSize(480, 480);
    resize(640, 520);
}

// The charts are most of the window's cost: they are made when it is first
// shown, or when an image of them is asked for.
void TrendWindow::Build() {
    // A set plot_ marks the charts as built; a second pass would add every axis and series again.
    if (plot_) return;
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Time shown:")));
    span_ = new QComboBox;
    for (const auto span : kTrendSpans) span_->addItem(QStringLiteral("%1 min").arg(span.count()));
    span_->setCurrentIndex(static_cast<int>(kDefaultTrendSpan));
    // Connected after the box is filled and its default set: adding the first item already changes
    // the index, and Redraw would then meet axes that do not exist yet.
    connect(span_, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    bar->addWidget(span_);
    bar->addStretch();
    auto* save = new QPushButton(QStringLiteral("Save image…"));
    connect(save, &QPushButton::clicked, this, [this] { SaveImageAsked(); });
    bar->addWidget(save);

    auto* top = new QChart;
    voltageTime_ = new QDateTimeAxis;
    top->addAxis(voltageTime_, Qt::AlignBottom);
    QValueAxis* volts = NewValueAxis(QStringLiteral("Voltage (V)"), kLooks[0].color);
    top->addAxis(volts, Qt::AlignLeft);
    QValueAxis* amps = NewValueAxis(QStringLiteral("Current (A)"), kLooks[1].color);
    top->addAxis(amps, Qt::AlignRight);
    auto* bottom = new QChart;
    powerTime_ = new QDateTimeAxis;
    bottom->addAxis(powerTime_, Qt::AlignBottom);
    // Labels at every other step of the range, so they sit on round times.
    for (QDateTimeAxis* time : {voltageTime_, powerTime_}) time->setTickCount(6);
    QValueAxis* watts = NewValueAxis(QStringLiteral("Power (W)"), kLooks[2].color);
    bottom->addAxis(watts, Qt::AlignLeft);

    // Each limit gets the very axis object of its value. Redraw finds shared axes by comparing
    // these pointers and scales them for both.
    AddQuantity(TrendQuantity::kVoltage, top, voltageTime_, volts);
    AddQuantity(TrendQuantity::kCurrent, top, voltageTime_, amps);
    AddQuantity(TrendQuantity::kVoltageLimit, top, voltageTime_, volts);
    AddQuantity(TrendQuantity::kCurrentLimit, top, voltageTime_, amps);
    AddQuantity(TrendQuantity::kPower, bottom, powerTime_, watts);

    plot_ = new QWidget;
    auto* charts = new QVBoxLayout(plot_);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->addWidget(NewView(top), 3);
    charts->addWidget(NewView(bottom), 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(plot_, 1);
}

// Adds one more series for a quantity. Build calls it for the first, Redraw for each further
// stretch, passing back the chart and axes stored here.
void TrendWindow::AddQuantity(TrendQuantity quantity, QChart* chart, QDateTimeAxis* time, QValueAxis* values) {
    const auto q = static_cast<std::size_t>(quantity);
    chartOf_[q] = chart;
    timeOf_[q] = time;
    valueAxis_[q] = values;
    auto* series = new QLineSeries;
    series->setName(QString::fromLatin1(kLooks[q].name));
    QPen pen(kLooks[q].color);
    pen.setWidthF(kLooks[q].dashed ? 1.5 : 2.0);
    if (kLooks[q].dashed) pen.setStyle(Qt::DashLine);
    series->setPen(pen);
    // The series has to be in the chart before it can be attached to the chart's axes or has a
    // legend marker.
    chart->addSeries(series);
    series->attachAxis(time);
    series->attachAxis(values);
    // One legend entry a quantity, however often its line is broken, drawn
    // with the line's own pen: the legend's default is solid.
    for (QLegendMarker* marker : chart->legend()->markers(series)) {
        marker->setPen(pen);
        // The new series is not in the list yet, so an empty list means this is the first, whose
        // marker stays visible.
        if (!series_[q].empty()) marker->setVisible(false);
    }
    series_[q].push_back(series);
}

void TrendWindow::Observe(const PanelSnapshot& snapshot) {
    model_.Add(snapshot);
    Redraw();
}

void TrendWindow::showEvent(QShowEvent* event) {
    Build();
    QWidget::showEvent(event);
    Redraw();
}

void TrendWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Snapshots taken while minimised were kept but not drawn, so coming back needs a redraw.
    if (event->type() == QEvent::WindowStateChange) Redraw();
}

void TrendWindow::Redraw() {
    // Nothing to see while closed or minimised.
    if (!isVisible() || isMinimized()) return;
    // With no snapshot yet, the axes end around the present time.
    const auto latest = model_.Newest().value_or(std::chrono::system_clock::now());
    // A box without a selection reports -1, which would index far outside the spans; it is taken
    // as the first span.
    const auto span = kTrendSpans[static_cast<std::size_t>(std::max(span_->currentIndex(), 0))];
    // With a span of 10 minutes the step is one minute: a latest snapshot at 12:03:20 gives
    // 11:54:00 to 12:04:00, and the range stays put until a snapshot passes 12:04:00.
    const TrendRange range = RangeShowing(latest, span);
    const auto from = std::chrono::system_clock::time_point(std::chrono::milliseconds(range.fromMs));
    if (range != shown_) {
        shown_ = range;
        const QString format = span > std::chrono::minutes(10) ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss");
        for (QDateTimeAxis* time : {voltageTime_, powerTime_}) {
            time->setFormat(format);
            time->setRange(QDateTime::fromMSecsSinceEpoch(range.fromMs), QDateTime::fromMSecsSinceEpoch(range.toMs));
        }
    }

    // Each value axis from zero (or the lowest value) to a little over the highest.
    std::array<double, kTrendQuantities> low{};
    // Both bounds start at zero, so zero is part of every value axis.
    std::array<double, kTrendQuantities> high{};
    for (std::size_t q = 0; q < kTrendQuantities; ++q) {
        const std::vector<TrendLine> lines = model_.Lines(static_cast<TrendQuantity>(q), from);
        // Series are added as the line breaks into more stretches and are not removed when it has
        // fewer. If three stretches become one, the second and third series stay and are emptied
        // below.
        while (series_[q].size() < lines.size())
            AddQuantity(static_cast<TrendQuantity>(q), chartOf_[q], timeOf_[q], valueAxis_[q]);
        for (std::size_t i = 0; i < series_[q].size(); ++i) {
            QList<QPointF> points;
            if (i < lines.size()) {
                points.reserve(static_cast<qsizetype>(lines[i].size()));
                for (const TrendPoint& p : lines[i]) {
                    points.append(QPointF(p.ms, p.value));
                    low[q] = std::min(low[q], p.value);
                    high[q] = std::max(high[q], p.value);
                }
            }
            // A series that is empty and stays empty is left alone, which spares the chart a
            // needless update.
            if (!points.isEmpty() || series_[q][i]->count() > 0) series_[q][i]->replace(points);
        }
    }
    for (std::size_t q = 0; q < kTrendQuantities; ++q) {
        QValueAxis* axis = valueAxis_[q];
        // An axis already seen at a lower index is skipped. The voltage limit, at index 3, finds
        // its axis at index 0, where the loop below has taken in both quantities.
        if (std::find(valueAxis_.begin(), valueAxis_.begin() + static_cast<std::ptrdiff_t>(q), axis) !=
            valueAxis_.begin() + static_cast<std::ptrdiff_t>(q))
            continue;  // done with the quantity it shares
        double axisLow = 0;
        double axisHigh = 0;
        for (std::size_t other = q; other < kTrendQuantities; ++other) {
            if (valueAxis_[other] != axis) continue;
            axisLow = std::min(axisLow, low[other]);
            axisHigh = std::max(axisHigh, high[other]);
        }
        // A highest value of 12 asks for 0 to 13.2. When all values are zero, or there are none,
        // it asks for 0 to 1, so the axis does not collapse to nothing.
        const std::pair<double, double> wanted{axisLow, axisHigh > axisLow ? axisHigh * 1.1 : axisLow + 1};
        // Set only on a change: the nice numbers move the range, and every move lays the chart out anew.
        if (wanted == axisWanted_[q]) continue;
        // What is remembered is the range asked for, not the axis's own, which applyNiceNumbers
        // changes; comparing with that would find a difference nearly every time.
        axisWanted_[q] = wanted;
        axis->setRange(wanted.first, wanted.second);
        axis->applyNiceNumbers();
    }
}

void TrendWindow::ShowBeside(const QWidget* panel) { ShowBesidePanel(*this, *panel); }

bool TrendWindow::SaveImage(const QString& path) {
    // The window may not have been shown yet, and plot_ is null until Build has run.
    Build();
    // Grabs the widget that holds the two charts, so the bar with the span box and button is not
    // in the image.
    return plot_->grab().save(path, "PNG");
}

void TrendWindow::SaveImageAsked() {
    const QString path =
        prompts_.askSavePath(this, kSaveCaption, SuggestedPath(QStringLiteral("zeltrik-trend"), QStringLiteral("png")),
                             QStringLiteral("PNG images (*.png)"), false);
    // An empty path ends it quietly, before any attempt to write; only a failed save reaches the
    // report.
    if (path.isEmpty() || SaveImage(path)) return;
    prompts_.reportWriteFailure(this, kSaveCaption, QFile::encodeName(path).toStdString());
}
