#include "trend/trend_tool.h"

#include <QKeySequence>
#include <QTimer>

TrendTool::TrendTool(PanelMenu& menu, QWidget* surface, FilePrompts prompts, bool openNow)
    : window_(std::move(prompts)) {
    menu.Add(QStringLiteral("Trend…"), QKeySequence(Qt::CTRL | Qt::Key_T),
             [this, surface] { window_.ShowBeside(surface); });
    // Once the loop runs, so that the panel's window has found its place first.
    if (openNow) QTimer::singleShot(0, &window_, [this, surface] { window_.ShowBeside(surface); });
}
