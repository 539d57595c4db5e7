// A bound on a test that waits in a real modal loop: once it passes, the box
// that is up is closed, so the test fails instead of hanging.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

class ModalDeadline {
public:
    explicit ModalDeadline(int ms) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            passed_ = true;
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
        timer_.start(ms);
    }
    bool Passed() const { return passed_; }

private:
    QTimer timer_;
    bool passed_ = false;
};
