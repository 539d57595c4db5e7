// Counts the layout requests that reach a window: each one lays the whole
// window out again.
#pragma once

#include <QEvent>
#include <QWidget>

namespace sequence_test {

class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget& window) { window.installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) ++count;
        return false;
    }

    int count = 0;
};

}  // namespace sequence_test
