// The widgets that stand for the template's control kinds, and the surfaces
// that hold them.
#pragma once

#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QWidget>

#include "toolkit/toolkit.h"

class QToolButton;

namespace owl {

// A bordered field that shows the text last drawn on it, repaints included.
class DisplayField : public QFrame {
    Q_OBJECT
public:
    explicit DisplayField(QWidget* parent);
    void Draw(const DrawnText& drawn, const QFont& font);
    const DrawnText& Drawn() const { return drawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DrawnText drawn_;
    QFont font_;
};

// A vertical up/down control: the arrows report line-up and line-down, and
// repeat while held; the trough between them reports nothing.
class Stepper : public QFrame {
    Q_OBJECT
public:
    explicit Stepper(QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

signals:
    void line(int code);

private:
    QToolButton* up_;
    QToolButton* down_;
};

// A single-line field that takes only the characters that fit its width.
class EntryField : public QLineEdit {
    Q_OBJECT
public:
    explicit EntryField(QWidget* parent);
    bool Fits(const QString& text) const;
};

// A dialog's controls by id; the first control with an id is the one found.
using ControlIndex = QHash<int, QWidget*>;

// The modeless dialog's surface: the keyboard does not move the focus.
class DialogSurface : public QFrame {
    Q_OBJECT
public:
    explicit DialogSurface(QWidget* parent);
    ControlIndex controls;

protected:
    bool focusNextPrevChild(bool next) override;
};

// The modal dialog's surface: Esc and the close box cancel through the dialog.
class ModalSurface : public QDialog {
    Q_OBJECT
public:
    ModalSurface(TDialog* owner, QWidget* parent);
    void reject() override;
    ControlIndex controls;

private:
    TDialog* owner_;
};

// The frame's top-level window: the user's close goes through the frame.
class FrameSurface : public QWidget {
    Q_OBJECT
public:
    explicit FrameSurface(TFrameWindow* owner);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TFrameWindow* owner_;
};

// Builds every control of a template on surface, reporting to owner.
void BuildControls(QWidget* surface, ControlIndex& index, const DialogTemplate& tmpl, TWindow* owner);
// The controls of a dialog's window, or nullptr for any other window.
const ControlIndex* ControlsOf(const QWidget* dialog);

}  // namespace owl
