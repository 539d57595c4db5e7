/*
 * Runs the panel inside the test process and plays a list of steps against it. The fixture
 * installs its own services as the toolkit and works in its temporary directory, and undoes both
 * at the end. While the panel runs, a timer waits for each step's condition in turn and then acts;
 * message boxes are recorded and answered with OK, and the port counts some calls before or after
 * passing them on.
 */
#include "e2e/panel_run.h"
#include "resources/panel_1001.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "panel/zeltrik.h"
#include "resources/panel_1001.h"
#include "toolkit/toolkit_services.h"

using namespace owl;

int RecordingServices::MessageBox(TWindow*, const std::string& text, const std::string& caption, unsigned) {
    // As on screen: no box once the quit request is out.
    if (!QuitPosted()) boxes.push_back({text, caption});
    return IDOK;
}

int RecordingServices::RunModal(TDialog& dialog) {
    if (!answerModal) return QtToolkitServices::RunModal(dialog);
    answerModal(dialog);
    return dialog.ModalResult();
}

int ObservedPort::TransmitCommChar(int id, char c) {
    const int result = PosixCommPort::TransmitCommChar(id, c);
    if (result != 0) ++refusals;
    return result;
}

int ObservedPort::GetCommError(int id) {
    ++failedBytes;
    return PosixCommPort::GetCommError(id);
}

// With aheadMs_ at 1000 and aheadAtQuitMs_ at 500, the panel reads the real time plus 1000 until
// the quit is posted, and plus 1500 from then on.
std::uint32_t ObservedPort::GetCurrentTime() {
    return PosixCommPort::GetCurrentTime() + aheadMs_ + (Toolkit().QuitPosted() ? aheadAtQuitMs_ : 0);
}

int ObservedPort::ReadComm(int id, char* buffer, int size) {
    ++reads;
    return PosixCommPort::ReadComm(id, buffer, size);
}

PanelRun::PanelRun() : previousDir_(QDir::currentPath()) {
    QDir::setCurrent(dir.path());
    SetToolkit(&services);
}

PanelRun::~PanelRun() {
    SetToolkit(nullptr);
    QDir::setCurrent(previousDir_);
}

int PanelRun::RunWith(std::vector<Step> steps) {
    if (!app) app = std::make_unique<HelloApp>(port, services);
    std::size_t next = 0;
    QElapsedTimer sinceStep;
    sinceStep.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (next >= steps.size()) return;
        Step& step = steps[next];
        if (step.ready()) {
            // The clock restarts before the action, so the next step's patience also covers the
            // time this action takes.
            ++next;
            sinceStep.restart();
            step.act();
        } else if (sinceStep.elapsed() > step.patienceMs) {
            // Steps count from 0 here. Moving next to the end keeps later ticks from reporting
            // again while the exit key ends the run.
            ADD_FAILURE() << "step " << next << " never became ready";
            next = steps.size();
            Click(kIdKeyExit);
        }
    });
    driver.start(20);
    return app->Run();
}

HWND PanelRun::Control(int id) const { return GetDlgItem(app->MyDialog->GetHandle(), id); }

void PanelRun::Click(int id) const { QTest::mouseClick(qobject_cast<QPushButton*>(Control(id)), Qt::LeftButton); }

std::string PanelRun::Drawn(int id) const { return GetDrawnText(Control(id)).text; }
