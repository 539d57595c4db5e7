// Control objects bound by id, and the window functions on controls.
#include <algorithm>
#include <cstring>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "control_widgets.h"
#include "toolkit/toolkit.h"
#include "window_impl.h"

namespace owl {

// The control's widget is built from the parent's template, so this object binds to it by id and
// is marked as not owning it.
TControl::TControl(TWindow* parent, int id) : TWindow(parent), id_(id) {
    impl_->ownsWidget = false;
    parent->AddChild(this);
}

// Looks the widget up in the parent surface's index, which has to be filled by then:
// TDialog::MakeWidget does so before it returns. An id missing from the template gives nullptr.
QWidget* TControl::MakeWidget(QWidget* parentWidget) { return GetDlgItem(parentWidget, id_); }

TStatic::TStatic(TWindow* parent, int id, unsigned) : TControl(parent, id) {}

TComboBox::TComboBox(TWindow* parent, int id, unsigned) : TControl(parent, id) {}

int TComboBox::GetSelIndex() const {
    auto* box = qobject_cast<QComboBox*>(GetHandle());
    return box ? box->currentIndex() : -1;
}

void TComboBox::Transfer(TComboBoxData& data, bool toControl) {
    auto* box = qobject_cast<QComboBox*>(GetHandle());
    if (!box) return;
    if (toControl) {
        // Old entries go first, so a second transfer does not append to them. The selection is set
        // last because Qt selects entry 0 when an item is added to an empty box; a Selection of -1
        // then clears that again.
        box->clear();
        for (const std::string& s : data.Strings) box->addItem(QString::fromLatin1(s));
        box->setCurrentIndex(data.Selection);
    } else {
        data.Strings.clear();
        for (int i = 0; i < box->count(); ++i) data.Strings.push_back(box->itemText(i).toStdString());
        data.Selection = box->currentIndex();
    }
}

HWND GetDlgItem(HWND dialog, int id) {
    // A null dialog, a window that is no dialog surface and an unknown id all end as nullptr.
    const ControlIndex* controls = dialog ? ControlsOf(dialog) : nullptr;
    return controls ? controls->value(id, nullptr) : nullptr;
}

void EnableWindow(HWND window, bool enable) {
    if (window) window->setEnabled(enable);
}

bool IsWindowEnabled(HWND window) { return window && window->isEnabled(); }

namespace {

// Picks the property that holds the visible text for each widget kind; w must not be null. A
// DisplayField matches none of them, so its drawn text is read with GetDrawnText instead.
QString TextOf(const QWidget* w) {
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
    return w->windowTitle();
}

}  // namespace

int GetWindowText(HWND window, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Terminated before the window is looked at, so a null window still leaves an empty string.
    buffer[0] = '\0';
    if (!window) return 0;
    const QByteArray text = TextOf(window).toLatin1();
    // One place is kept for the NUL: "Cancel" into a buffer of 5 copies "Canc" and returns 4.
    const int count = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(count));
    buffer[count] = '\0';
    return count;
}

void SetWindowText(HWND window, const char* text) {
    if (!window) return;
    // The kinds are tested as in TextOf, so text set here is what GetWindowText reads.
    const QString s = QString::fromLatin1(text);
    if (auto* edit = qobject_cast<QLineEdit*>(window))
        edit->setText(s);
    else if (auto* button = qobject_cast<QAbstractButton*>(window))
        button->setText(s);
    else if (auto* label = qobject_cast<QLabel*>(window))
        label->setText(s);
    else if (auto* group = qobject_cast<QGroupBox*>(window))
        group->setTitle(s);
    else
        window->setWindowTitle(s);
}

}  // namespace owl
