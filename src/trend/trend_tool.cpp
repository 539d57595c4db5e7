#include "trend/trend_tool.h"

#include <QKeySequence>
#include <QTimer>
#include <QWidget>

#include "diagnostics/diagnose.h"
#include "trend/trend_module.h"

namespace {

QString TrendUnavailableText(const QString& why) {
    return QStringLiteral("The trend window cannot be opened: %1").arg(why);
}

}  // namespace

TrendTool::TrendTool(PanelMenu& menu, QWidget* surface, FilePrompts prompts, bool openNow, MakeWindow make,
                     ReportUnavailable report)
    : surface_(surface), prompts_(std::move(prompts)), make_(std::move(make)), report_(std::move(report)) {
    menu.Add(QStringLiteral("Trend…"), QKeySequence(Qt::CTRL | Qt::Key_T), [this] { Open(); });
    // Once the loop runs, so that the panel's window has found its place first.
    if (openNow) QTimer::singleShot(0, surface, [this] { Open(); });
}

void TrendTool::Observe(const PanelSnapshot& snapshot) {
    if (window_) {
        window_->Observe(snapshot);
        return;
    }
    kept_.Add(snapshot);
}

void TrendTool::Open() {
    if (!window_) {
        QString why;
        // A copy: a failed try leaves the snapshots here for the next.
        window_ = make_(prompts_, kept_, why);
        if (!window_) {
            report_(surface_, TrendUnavailableText(why));
            return;
        }
        kept_ = TrendModel();
    }
    window_->ShowBeside(surface_);
}

TrendTool::MakeWindow TrendTool::FromModule() {
    return [](FilePrompts prompts, TrendModel kept, QString& why) -> std::unique_ptr<TrendView> {
        const MakeTrendViewFunction make = LoadTrendModule(why);
        if (!make) return nullptr;
        return std::unique_ptr<TrendView>(make(std::move(prompts), std::move(kept)));
    };
}

TrendTool::ReportUnavailable TrendTool::BoxReport() {
    return [](QWidget* parent, const QString& text) {
        // Also where a start from a terminal or a script shows it.
        Diagnose(text.toStdString());
        ShowWarning(parent, QStringLiteral("Trend"), text);
    };
}
