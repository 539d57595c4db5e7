#include "trend/trend_tool.h"

#include <QKeySequence>

TrendTool::TrendTool(PanelMenu& menu, QWidget* surface, FilePrompts prompts, bool openNow)
    : window_(std::move(prompts)) {
    menu.Add(QStringLiteral("Trend…"), QKeySequence(Qt::CTRL | Qt::Key_T),
             [this, surface] { window_.ShowBeside(surface); });
    if (openNow) window_.ShowBeside(surface);
}
