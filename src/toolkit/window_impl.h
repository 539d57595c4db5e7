// What a window object keeps of its window; shared by the window kinds.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "toolkit/toolkit.h"

namespace owl {

struct TWindow::Impl {
    QPointer<QWidget> widget;  // the live window
    QPointer<QWidget> dead;    // a destroyed window, hidden until the object goes
    bool ownsWidget = true;
    std::vector<TWindow*> children;
};

}  // namespace owl
