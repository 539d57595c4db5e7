// The whole program in this process, on the real Qt services and serial port
// table, in a working directory of its own (no configuration file: COM2, the
// 100 ms tick), with steps that run while the program's own loop runs.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "app/app.h"
#include "toolkit/qt_services.h"

class CalcDialog;
namespace supply {
class SupplySession;
}
class CommPort;

class InProcessPanel {
public:
    // The application object must exist; port serves the program's COM ports.
    explicit InProcessPanel(CommPort& port);
    ~InProcessPanel();
    InProcessPanel(const InProcessPanel&) = delete;
    InProcessPanel& operator=(const InProcessPanel&) = delete;

    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Runs the program; each step acts once its condition holds, checked every
    // millisecond. After the last step, or a step not ready within
    // stepTimeoutMs (false then), "Exit" ends the run.
    bool Run(std::vector<Step> steps, int stepTimeoutMs);

    owl::HWND Control(int id) const;
    void Click(int id) const;
    // While Run runs.
    const CalcDialog& Panel() const;
    const supply::SupplySession& Session() const;

private:
    CommPort& port_;
    QTemporaryDir dir_;
    QString previousDir_;
    owl::QtToolkitServices services_;
    std::unique_ptr<HelloApp> app_;
};
