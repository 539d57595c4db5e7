// What the adapter keeps on a widget: the control id and the window object.
#pragma once

#include <QVariant>
#include <QWidget>

class TWindow;

inline void SetControlId(QWidget* w, int id) { w->setProperty("zeltrik.id", id); }
inline int ControlId(const QWidget* w) {
    const QVariant v = w->property("zeltrik.id");
    return v.isValid() ? v.toInt() : 0;
}
inline bool HasControlId(const QWidget* w) { return w->property("zeltrik.id").isValid(); }

inline void SetWindowObject(QWidget* w, TWindow* window) {
    w->setProperty("zeltrik.window", QVariant::fromValue(reinterpret_cast<quintptr>(window)));
}
inline TWindow* WindowObject(const QWidget* w) {
    return reinterpret_cast<TWindow*>(w->property("zeltrik.window").value<quintptr>());
}
