/*
 * Runs the program on the calling thread and drives it from a 1 ms timer served by the program's
 * own event loop. The constructor sets up the working directory and toolkit that Run's application
 * starts with; the destructor destroys the application before it undoes them.
 */
#include "in_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "panel/zeltrik.h"
#include "protocol/comm_port.h"
#include "resources/panel_1001.h"

using namespace owl;

InProcessPanel::InProcessPanel(CommPort& port) : port_(port), previousDir_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
    SetToolkit(&services_);
}

InProcessPanel::~InProcessPanel() {
    app_.reset();
    SetToolkit(nullptr);
    // Leaves the temporary directory before dir_ is destroyed and removes it.
    QDir::setCurrent(previousDir_);
}

bool InProcessPanel::Run(std::vector<Step> steps, int stepTimeoutMs) {
    app_ = std::make_unique<HelloApp>(port_, services_);
    std::size_t next = 0;
    bool finished = false;
    bool completed = false;
    QElapsedTimer sinceStep;
    sinceStep.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (finished) return;
        if (next < steps.size()) {
            if (!steps[next].ready()) {
                // With a limit of 5000, a step still waits at 5000 ms and is given up at 5001,
                // leaving next short of the end, so Run returns false.
                if (sinceStep.elapsed() <= stepTimeoutMs) return;
            } else {
                steps[next++].act();
                sinceStep.restart();
                if (next < steps.size()) return;
            }
        }
        completed = next == steps.size();
        finished = true;
        Click(kIdKeyExit);
    });
    driver.setTimerType(Qt::PreciseTimer);
    driver.start(1);
    app_->Run();
    return completed;
}

const CalcDialog& InProcessPanel::Panel() const { return *app_->MyDialog; }

const supply::SupplySession& InProcessPanel::Session() const { return app_->Session; }

HWND InProcessPanel::Control(int id) const { return GetDlgItem(app_->MyDialog->GetHandle(), id); }

void InProcessPanel::Click(int id) const { QTest::mouseClick(qobject_cast<QPushButton*>(Control(id)), Qt::LeftButton); }
