// The whole program in this process on the real Qt services and serial ports,
// with boxes recorded instead of shown, modal dialogs answered by the test, a
// port clock that a test can move on, and a script of steps that run while the
// program's loop runs.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "link/posix_comm_port.h"
#include "toolkit/qt_services.h"
#include "toolkit/toolkit.h"

struct RecordedBox {
    std::string text;
    std::string caption;
    bool operator==(const RecordedBox&) const = default;
};

class RecordingServices : public owl::QtToolkitServices {
public:
    int MessageBox(owl::TWindow* owner, const std::string& text, const std::string& caption, unsigned style) override;
    // With an answer set, a modal dialog is worked by it instead of the user.
    int RunModal(owl::TDialog& dialog) override;

    std::vector<RecordedBox> boxes;
    std::function<void(owl::TDialog&)> answerModal;
};

// The real port table, on a clock that runs ahead of the real one by what the
// test has added, and once the quit request is out by what it set for then.
// It counts the attempts the port refused, the bytes that failed (the channel
// clears the error state once for each) and the reads (one a poll tick).
class ObservedPort : public PosixCommPort {
public:
    int TransmitCommChar(int id, char c) override;
    int GetCommError(int id) override;
    int ReadComm(int id, char* buffer, int size) override;
    std::uint32_t GetCurrentTime() override;
    void Advance(std::uint32_t ms) { aheadMs_ += ms; }
    void AdvanceAtQuit(std::uint32_t ms) { aheadAtQuitMs_ = ms; }

    int refusals = 0;
    int failedBytes = 0;
    int reads = 0;

private:
    std::uint32_t aheadMs_ = 0;
    std::uint32_t aheadAtQuitMs_ = 0;
};

class PanelRun : public ::testing::Test {
protected:
    PanelRun();
    ~PanelRun() override;

    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
        int patienceMs = 15000;
    };

    // Runs the program (app, or the plain panel when unset); each step acts once its condition holds. A step that
    // is not ready within its patience fails the test and ends the run.
    int RunWith(std::vector<Step> steps);

    owl::HWND Control(int id) const;
    void Click(int id) const;
    std::string Drawn(int id) const;

    QTemporaryDir dir;
    RecordingServices services;
    ObservedPort port;
    std::unique_ptr<HelloApp> app;

private:
    QString previousDir_;
};
