// The trend on the panel's context menu: "Trend…" and Ctrl+T open its window
// beside the panel; it takes every snapshot from the start, shown or not.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "menu/file_prompts.h"
#include "menu/panel_menu.h"
#include "readings/panel_snapshot.h"
#include "trend/trend_model.h"
#include "trend/trend_view.h"

class QWidget;

class TrendTool {
public:
    // Makes the window from the snapshots kept so far; null, and why, when it cannot.
    using MakeWindow = std::function<std::unique_ptr<TrendView>(FilePrompts prompts, TrendModel kept, QString& why)>;
    // Tells the user why the window cannot be opened. The program's own
    // writes a line to standard error and shows a box that does not wait.
    using ReportUnavailable = std::function<void(QWidget* parent, const QString& text)>;

    TrendTool(PanelMenu& menu, QWidget* surface, FilePrompts prompts, bool openNow, MakeWindow make = FromModule(),
              ReportUnavailable report = BoxReport());

    void Observe(const PanelSnapshot& snapshot);
    // Null until the window is first opened.
    TrendView* Window() { return window_.get(); }

    static MakeWindow FromModule();
    static ReportUnavailable BoxReport();

private:
    void Open();

    QWidget* surface_;
    FilePrompts prompts_;
    MakeWindow make_;
    ReportUnavailable report_;
    // Until the window exists, then it keeps them.
    TrendModel kept_;
    std::unique_ptr<TrendView> window_;
};
