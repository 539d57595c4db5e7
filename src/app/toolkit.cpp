/*
 * Provides a set of window, dialog, control, font and timer calls on top of Qt widgets. A TWindow
 * object and its widget have separate lives: Create makes the widget, Destroy hides and forgets
 * it, and the object's destructor frees it. Create works from parent to children, because a
 * dialog's widget brings the controls that its child objects then look up by id. Timers, message
 * boxes, modal loops and posted calls go through the installed Toolkit(), which must be in place
 * before windows are used. Closing the main window posts the quit message that ends the
 * application's loop.
 */
#include "app/toolkit.h"

#include <algorithm>
#include <cstring>

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include "app/control_widgets.h"
#include "app/toolkit_services.h"
#include "app/window_properties.h"
#include "resources/icon_1010.h"

// ---- TWindow

struct TWindow::Impl {
    // Null before Create and after Destroy; QPointer also clears it if Qt deletes the widget with
    // its parent.
    QPointer<QWidget> widget;  // the live window
    QPointer<QWidget> dead;    // a destroyed window, hidden until the object goes
    // False for controls, whose widgets belong to the dialog surface.
    bool ownsWidget = true;
    // Owned: the destructor deletes them, so a child added here must not be deleted elsewhere.
    std::vector<TWindow*> children;
};

// The parent is only remembered here. A window that should be created and deleted with its parent
// also needs AddChild.
TWindow::TWindow(TWindow* parent) : parent_(parent), impl_(std::make_unique<Impl>()) {}

TWindow::~TWindow() {
    Toolkit().KillTimers(*this);
    // Children go before this window's widget. Widgets that Qt has already deleted read as null
    // below, and deleting null does nothing.
    for (TWindow* child : impl_->children) delete child;
    if (impl_->ownsWidget) {
        delete impl_->widget.data();
        delete impl_->dead.data();
    }
}

HWND TWindow::GetHandle() const { return impl_->widget.data(); }

QWidget* TWindow::Widget() const { return impl_->widget.data(); }

TWindow* TWindow::FromHandle(HWND handle) { return handle ? WindowObject(handle) : nullptr; }

void TWindow::AddChild(TWindow* child) { impl_->children.push_back(child); }

// A second call while the widget lives does nothing. The handle is stored before the children are
// created, since they ask the parent for it, and SetupWindow comes last so that it can use their
// handles.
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
        // The widget moves to dead so that the destructor can still free it; a control has nothing
        // to free and just loses its handle.
        if (window.impl_->ownsWidget) window.impl_->dead = window.impl_->widget;
        window.impl_->widget = nullptr;
    };
    // All handles are cleared before the parent is told, so a Destroy called again from there
    // returns at once.
    forget(*this);
    w->hide();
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

// ---- TDialog

TDialog::TDialog(TWindow* parent, TResId resId) : TWindow(parent), template_(FindDialogTemplate(resId)) {}

TDialog::~TDialog() = default;

// modal_ must be set before Create, as it decides between a dialog window of its own and a surface
// inside the parent. Template sizes are in dialog units and are multiplied into pixels.
QWidget* TDialog::MakeWidget(QWidget* parentWidget) {
    const DialogTemplate& t = *template_;
    QWidget* surface;
    ControlIndex* controls;
    if (modal_) {
        auto* dialog = new ModalSurface(this, parentWidget);
        controls = &dialog->controls;
        dialog->setWindowTitle(QString::fromLatin1(t.caption));
        dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        if (parentWidget) {
            // A modal dialog is placed relative to the parent's top left corner on the screen, not
            // to the screen itself.
            const QPoint origin = parentWidget->mapToGlobal(QPoint(0, 0));
            dialog->move(origin + QPoint(t.x * kPixelsPerUnitX, t.y * kPixelsPerUnitY));
        }
        surface = dialog;
    } else {
        auto* panel = new DialogSurface(parentWidget);
        controls = &panel->controls;
        surface = panel;
    }
    surface->setFixedSize(t.w * kPixelsPerUnitX, t.h * kPixelsPerUnitY);
    BuildControls(surface, *controls, t, this);
    return surface;
}

namespace {

// Keeps the order in which the children were added, since Execute and CmOk pair boxes with
// transfer fields by position.
std::vector<TComboBox*> ComboChildren(std::vector<TWindow*>& children) {
    std::vector<TComboBox*> boxes;
    for (TWindow* child : children)
        if (auto* box = dynamic_cast<TComboBox*>(child)) boxes.push_back(box);
    return boxes;
}

}  // namespace

// Blocks until the dialog ends and returns its result. Fields are copied into the boxes after
// Create, when the controls exist, and before the modal loop shows them.
int TDialog::Execute() {
    modal_ = true;
    modalResult_ = 0;
    Create();
    if (transfer_) {
        const auto fields = transfer_->Fields();
        const auto boxes = ComboChildren(impl_->children);
        // Pairs stop at the shorter list: with 3 fields and 2 boxes, the third field is left
        // alone.
        for (std::size_t i = 0; i < fields.size() && i < boxes.size(); ++i) boxes[i]->Transfer(*fields[i], true);
    }
    Toolkit().RunModal(*this);
    // Still 0 when the loop ended without EndModal, which counts as a cancel.
    if (modalResult_ == 0) modalResult_ = IDCANCEL;
    Destroy();
    modal_ = false;
    return modalResult_;
}

void TDialog::EndModal(int result) {
    // Stored before done(), which lets the modal loop in Execute return.
    modalResult_ = result;
    if (auto* dialog = qobject_cast<QDialog*>(Widget())) dialog->done(result);
}

void TDialog::CmOk() {
    if (!modal_) {
        Destroy();
        return;
    }
    // The choices are read back while the controls still have handles; Execute destroys them after
    // the loop. CmCancel skips this, so a cancelled dialog leaves the data as it was.
    if (transfer_) {
        const auto fields = transfer_->Fields();
        const auto boxes = ComboChildren(impl_->children);
        for (std::size_t i = 0; i < fields.size() && i < boxes.size(); ++i) boxes[i]->Transfer(*fields[i], false);
    }
    EndModal(IDOK);
}

void TDialog::CmCancel() { CloseWindow(IDCANCEL); }

void TDialog::CloseWindow(int retVal) {
    if (modal_) EndModal(retVal);
    else Destroy();
}

void TDialog::EvCommand(int code, int id) {
    // Dispatch comes first: a true result keeps a command, even OK or Cancel, from the default
    // handling below.
    if (Dispatch(code, id) || code != BN_CLICKED) return;
    if (id == IDOK) CmOk();
    else if (id == IDCANCEL) CmCancel();
}

bool TDialog::Dispatch(int, int) { return false; }

// ---- TFrameWindow

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* client, bool shrinkToClient)
    : TWindow(parent), title_(title), client_(client), shrinkToClient_(shrinkToClient) {
    // The client becomes an owned child, and its parent is set now because Create will ask that
    // parent for a handle.
    if (client_) {
        client_->parent_ = this;
        AddChild(client_);
    }
}

TFrameWindow::~TFrameWindow() = default;

void TFrameWindow::SetIcon(TResId iconId) {
    icon_ = iconId;
    // Before Create the id is only stored, and MakeWidget applies it. Ids other than
    // kIconResourceId set no icon.
    if (Widget() && icon_ == kIconResourceId) Widget()->setWindowIcon(QPixmap(kIcon1010Xpm));
}

QWidget* TFrameWindow::MakeWidget(QWidget*) {
    auto* frame = new FrameSurface(this);
    frame->setWindowTitle(QString::fromLatin1(title_));
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (Attr.Style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Attr.Style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (Attr.Style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    frame->setWindowFlags(flags);
    if (icon_ == kIconResourceId) frame->setWindowIcon(QPixmap(kIcon1010Xpm));
    return frame;
}

// The application is asked first and can keep the window open by refusing. Destroy called directly
// skips that question.
void TFrameWindow::CloseWindow(int) {
    if (!GetHandle()) return;
    TApplication* app = TApplication::Current();
    if (app && !app->CanClose()) return;
    Destroy();
}

void TFrameWindow::ChildWindowDestroyed(TWindow* child) {
    if (child != client_) return;
    // Posted, so the client's Destroy has returned before the frame closes. When the frame itself
    // is destroyed first, its children are forgotten without this call.
    Toolkit().Post([this] { CloseWindow(); });
}

// The client already has its size here, as Create makes children before calling this. With
// WS_THICKFRAME the user can still resize the frame; otherwise it is fixed to the client.
void TFrameWindow::SetupWindow() {
    QWidget* client = client_ ? client_->GetHandle() : nullptr;
    if (!client || !shrinkToClient_) return;
    client->move(0, 0);
    if (Attr.Style & WS_THICKFRAME) Widget()->resize(client->size());
    else Widget()->setFixedSize(client->size());
}

// ---- TControl, TStatic, TComboBox

TControl::TControl(TWindow* parent, int id) : TWindow(parent), id_(id) {
    // The widget comes from the dialog's template, so this object refers to it without owning it.
    // The parent must not be null.
    impl_->ownsWidget = false;
    parent->AddChild(this);
}

// An id that the dialog does not have gives a null handle, and GetSelIndex then returns -1 while
// Transfer does nothing.
QWidget* TControl::MakeWidget(QWidget* parentWidget) { return GetDlgItem(parentWidget, id_); }

TStatic::TStatic(TWindow* parent, int id, unsigned) : TControl(parent, id) {}

TComboBox::TComboBox(TWindow* parent, int id, unsigned) : TControl(parent, id) {}

int TComboBox::GetSelIndex() const {
    auto* box = qobject_cast<QComboBox*>(GetHandle());
    return box ? box->currentIndex() : -1;
}

// True fills the box from data, false replaces data's strings and selection with what the box
// holds. An empty box reads back as selection -1.
void TComboBox::Transfer(TComboBoxData& data, bool toControl) {
    auto* box = qobject_cast<QComboBox*>(GetHandle());
    if (!box) return;
    if (toControl) {
        box->clear();
        for (const std::string& s : data.Strings) box->addItem(QString::fromLatin1(s));
        box->setCurrentIndex(data.Selection);
    } else {
        data.Strings.clear();
        for (int i = 0; i < box->count(); ++i) data.Strings.push_back(box->itemText(i).toStdString());
        data.Selection = box->currentIndex();
    }
}

// ---- TApplication

namespace {
TApplication* currentApp = nullptr;
}

TApplication::TApplication() { currentApp = this; }

TApplication::~TApplication() {
    // The main window goes while this is still the current application, and takes its children
    // with it.
    delete mainWindow_;
    // A newer application object may have become current; its pointer is kept.
    if (currentApp == this) currentApp = nullptr;
}

TApplication* TApplication::Current() { return currentApp; }

void TApplication::SetMainWindow(TFrameWindow* window) { mainWindow_ = window; }

int TApplication::Run() {
    InitMainWindow();
    if (mainWindow_) {
        mainWindow_->Create();
        mainWindow_->Show(true);
    }
    const int result = MessageLoop();
    // Calls still queued may refer to windows that are about to go, so they are dropped, not run.
    Toolkit().DiscardPosted();
    return result;
}

// ---- TFont, TWindowDC

TFont::TFont(const char* face, int height, int width, int, int, int weight, std::uint8_t, std::uint8_t italic,
             std::uint8_t underline, std::uint8_t strikeout, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
    : font_(std::make_unique<QFont>(QString::fromLatin1(face))), height_(height) {
    QFont& f = *font_;
    // Rounded down to a multiple of 10 and kept within 100 to 900: 725 becomes 720, and 0 becomes
    // 100.
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight / 10 * 10, 100, 900)));
    f.setItalic(italic != 0);
    f.setUnderline(underline != 0);
    f.setStrikeOut(strikeout != 0);
    if (height > 0) {
        // The height asks for the character cell, the width for the average
        // character: fit the pixel size to the first, the stretch to the second.
        f.setPixelSize(height);
        const int cell = QFontMetrics(f).height();
        // Scales by the measured excess: for height 20 and a cell of 25, 20 * 20 / 25 gives 16
        // pixels.
        if (cell > height) f.setPixelSize(std::max(1, height * height / cell));
        const int average = QFontMetrics(f).averageCharWidth();
        // Measured after the size is settled, since that changes the average. A width of 8 against
        // an average of 10 gives a stretch of 80 percent; a width of 0 keeps the natural one.
        if (width > 0 && average > 0) f.setStretch(std::clamp(width * 100 / average, 50, 200));
    }
}

TFont::~TFont() = default;

TWindowDC::TWindowDC(HWND window) : window_(window) {}

// Only the address is kept, so the font must live until the last TextOut.
void TWindowDC::SelectObject(const TFont& font) { font_ = &font; }

void TWindowDC::TextOut(int x, int y, const char* text, int count) {
    auto* display = qobject_cast<DisplayField*>(window_);
    if (!display || !font_ || !text) return;
    // A negative count means the text ends at its null; otherwise count characters must be
    // readable.
    const std::size_t length = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
    display->Draw(DrawnText{std::string(text, length), font_->Height(), x, y}, font_->Font());
}

DrawnText GetDrawnText(HWND window) {
    auto* display = qobject_cast<DisplayField*>(window);
    return display ? display->Drawn() : DrawnText{};
}

// ---- Window functions

unsigned SetTimer(HWND window, unsigned id, unsigned elapseMs, void*) {
    TWindow* w = TWindow::FromHandle(window);
    // Returns the id on success and 0 when the handle has no window object or the toolkit sets no
    // timer.
    return (w && Toolkit().SetTimer(*w, id, elapseMs)) ? id : 0;
}

void KillTimer(HWND window, unsigned id) {
    if (TWindow* w = TWindow::FromHandle(window)) Toolkit().KillTimer(*w, id);
}

int MessageBox(HWND owner, const char* text, const char* caption, unsigned type) {
    return Toolkit().MessageBox(TWindow::FromHandle(owner), text, caption, type);
}

HWND GetDlgItem(HWND dialog, int id) {
    const ControlIndex* controls = dialog ? ControlsOf(dialog) : nullptr;
    return controls ? controls->value(id, nullptr) : nullptr;
}

void EnableWindow(HWND window, bool enable) {
    if (window) window->setEnabled(enable);
}

bool IsWindowEnabled(HWND window) { return window && window->isEnabled(); }

namespace {

// The widget must not be null. SetWindowText tests the same classes in the same order, so both use
// the same text property.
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
    buffer[0] = '\0';
    if (!window) return 0;
    const QByteArray text = TextOf(window).toLatin1();
    // One byte is kept for the closing null: "12.50" with size 4 gives "12." and returns 3.
    const int count = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(count));
    buffer[count] = '\0';
    return count;
}

void SetWindowText(HWND window, const char* text) {
    if (!window) return;
    const QString s = QString::fromLatin1(text);
    if (auto* edit = qobject_cast<QLineEdit*>(window)) edit->setText(s);
    else if (auto* button = qobject_cast<QAbstractButton*>(window)) button->setText(s);
    else if (auto* label = qobject_cast<QLabel*>(window)) label->setText(s);
    else if (auto* group = qobject_cast<QGroupBox*>(window)) group->setTitle(s);
    else window->setWindowTitle(s);
}
