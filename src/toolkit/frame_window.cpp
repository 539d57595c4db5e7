/*
 * Makes a top-level window around one client window and ties the frame's life to the client's. The
 * constructor adopts the client, MakeWidget turns style bits into title bar buttons, and
 * SetupWindow, run once the client's window exists, fits the frame to it if asked and centres it.
 * When the client's window goes, ChildWindowDestroyed posts a CloseWindow, which asks the
 * application before destroying the frame. Attr.Style has to be set before Create, as it is not
 * read again later.
 */
#include <QPixmap>

#include "control_widgets.h"
#include "resources/icon_1010.h"
#include "toolkit/toolkit.h"
#include "toolkit/window_placement.h"

namespace owl {

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* client, bool shrinkToClient)
    : TWindow(parent), title_(title), client_(client), shrinkToClient_(shrinkToClient) {
    if (client_) {
        client_->parent_ = this;
        AddChild(client_);
    }
}

TFrameWindow::~TFrameWindow() = default;

void TFrameWindow::SetIcon(TResId iconId) {
    // Kept even without a window, so that MakeWidget can apply an icon chosen before Create.
    icon_ = iconId;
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

void TFrameWindow::CloseWindow(int) {
    // A close that arrives after the window has gone, such as a posted one, stops here without
    // asking the application.
    if (!GetHandle()) return;
    TApplication* app = TApplication::Current();
    if (app && !app->CanClose()) return;
    Destroy();
}

void TFrameWindow::ChildWindowDestroyed(TWindow* child) {
    if (child != client_) return;
    // Posted so that the frame is destroyed from the pump, after the call that destroyed the
    // client has returned.
    Toolkit().Post([this] { CloseWindow(); });
}

void TFrameWindow::SetupWindow() {
    QWidget* client = client_ ? client_->GetHandle() : nullptr;
    if (!client || !shrinkToClient_) return;
    client->move(0, 0);
    if (Attr.Style & WS_THICKFRAME)
        Widget()->resize(client->size());
    else
        Widget()->setFixedSize(client->size());
    // Placed by the program, so that a box shown before the window manager
    // has placed the frame still finds it where it will be.
    CentreOnOwner(*Widget(), nullptr);
}

}  // namespace owl
