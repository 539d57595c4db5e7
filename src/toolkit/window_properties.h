// The window object a widget stands for.
#pragma once

#include <QVariant>
#include <QWidget>

namespace owl {

class TWindow;

inline void SetWindowObject(QWidget* w, TWindow* window) {
    w->setProperty("zeltrik.window", QVariant::fromValue(reinterpret_cast<quintptr>(window)));
}
inline TWindow* WindowObject(const QWidget* w) {
    return reinterpret_cast<TWindow*>(w->property("zeltrik.window").value<quintptr>());
}

}  // namespace owl
