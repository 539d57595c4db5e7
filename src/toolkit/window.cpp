/*
 * Ties a tree of window objects to Qt widgets that can go before the objects do. Create works down
 * the tree and runs SetupWindow last, so a window's children have had their Create by then.
 * Destroy cuts the whole tree off from its widgets but leaves their deletion to the destructor.
 */
#include <functional>

#include "toolkit/toolkit.h"
#include "window_impl.h"
#include "window_properties.h"

namespace owl {

TWindow::TWindow(TWindow* parent) : parent_(parent), impl_(std::make_unique<Impl>()) {}

TWindow::~TWindow() {
    Toolkit().KillTimers(*this);
    // Children go before this widget. Their QPointers turn null if Qt has already deleted a
    // widget, and deleting null does nothing.
    for (TWindow* child : impl_->children) delete child;
    if (impl_->ownsWidget) {
        delete impl_->widget.data();
        delete impl_->dead.data();
    }
}

HWND TWindow::GetHandle() const { return impl_->widget.data(); }

QWidget* TWindow::Widget() const { return impl_->widget.data(); }

// A widget without a stored object gives null, as the missing property reads as zero.
TWindow* TWindow::FromHandle(HWND handle) { return handle ? WindowObject(handle) : nullptr; }

void TWindow::AddChild(TWindow* child) { impl_->children.push_back(child); }

void TWindow::Create() {
    if (impl_->widget) return;
    QWidget* parentWidget = parent_ ? parent_->GetHandle() : nullptr;
    QWidget* w = MakeWidget(parentWidget);
    impl_->widget = w;
    if (impl_->ownsWidget) SetWindowObject(w, this);
    for (TWindow* child : impl_->children) child->Create();
    SetupWindow();
}

void TWindow::Show(bool visible) {
    if (impl_->widget) impl_->widget->setVisible(visible);
}

void TWindow::Destroy() {
    QWidget* w = impl_->widget.data();
    if (!w) return;
    // Forget this window and its children's at once; the widget itself goes
    // with the object, so no handler below us on the stack loses its sender.
    std::function<void(TWindow&)> forget = [&forget](TWindow& window) {
        Toolkit().KillTimers(window);
        for (TWindow* child : window.impl_->children) forget(*child);
        if (window.impl_->ownsWidget) window.impl_->dead = window.impl_->widget;
        window.impl_->widget = nullptr;
    };
    forget(*this);
    w->hide();
    // By now GetHandle is null here and in the children, so the parent's handler must not rely on
    // it.
    if (parent_) parent_->ChildWindowDestroyed(this);
    TApplication* app = TApplication::Current();
    if (app && app->GetMainWindow() == this) Toolkit().PostQuitMessage();
}

int TWindow::MessageBox(const char* text, const char* caption, unsigned type) {
    return Toolkit().MessageBox(this, text, caption, type);
}

void TWindow::SetupWindow() {}

void TWindow::CloseWindow(int) { Destroy(); }

void TWindow::EvTimer(unsigned) {}

void TWindow::EvCommand(int, int) {}

void TWindow::ChildWindowDestroyed(TWindow*) {}

}  // namespace owl
