/*
 * Builds a dialog's child widgets from its template and defines the display, stepper, entry and
 * surface widgets involved. BuildControls makes one widget for each template entry, indexes it by
 * id and places it; ControlsOf gives the index that a dialog surface carries. Input travels the
 * other way: button clicks and stepper arrows reach the owner's EvCommand as a code and an id,
 * while the modal and frame surfaces pass a cancel or close request to their owner, which decides
 * what happens.
 */
#include "control_widgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>

namespace owl {

DisplayField::DisplayField(QWidget* parent) : QFrame(parent) { setFrameStyle(QFrame::Box | QFrame::Plain); }

void DisplayField::Draw(const DrawnText& drawn, const QFont& font) {
    // The same text in the same place and font would paint the same pixels.
    if (drawn == drawn_ && font == font_) return;
    // Kept because painting comes later: update() only schedules a paintEvent, which draws from
    // these copies.
    drawn_ = drawn;
    font_ = font;
    update();
}

void DisplayField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    // The plain box filled in here: through the style it cost as much again as
    // the text, and a display repaints whenever its reading changes.
    const QRect box = frameRect();
    const int line = lineWidth();
    // Top and bottom take the full width and the sides only the rows between. QRect's bottom() is
    // the last row inside, hence the + 1: a box 20 high from row 0 with a line of 1 has bottom()
    // 19 and fills row 19.
    painter.fillRect(box.left(), box.top(), box.width(), line, ink);
    painter.fillRect(box.left(), box.bottom() - line + 1, box.width(), line, ink);
    painter.fillRect(box.left(), box.top() + line, line, box.height() - 2 * line, ink);
    painter.fillRect(box.right() - line + 1, box.top() + line, line, box.height() - 2 * line, ink);
    if (drawn_.text.empty()) return;
    painter.setFont(font_);
    painter.setPen(ink);
    // Drawing positions name the top of the character cell, not the baseline.
    painter.drawText(drawn_.x, drawn_.y + QFontMetrics(font_).ascent(), QString::fromLatin1(drawn_.text));
}

Stepper::Stepper(QWidget* parent) : QFrame(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setObjectName("lineUp");
    down_->setObjectName("lineDown");
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {up_, down_}) {
        // A held arrow clicks repeatedly, so each repeat emits another line step; without focus,
        // the arrows leave the keyboard where it was.
        arrow->setAutoRepeat(true);
        arrow->setFocusPolicy(Qt::NoFocus);
    }
    connect(up_, &QToolButton::clicked, this, [this] { emit line(SB_LINEUP); });
    connect(down_, &QToolButton::clicked, this, [this] { emit line(SB_LINEDOWN); });
    // The trough between the arrows.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setBackgroundRole(QPalette::Midlight);
    setAutoFillBackground(true);
}

void Stepper::resizeEvent(QResizeEvent*) {
    // Two fifths of the height for each arrow, no more than the width and no less than 8 pixels.
    // At 20 by 40 that is 16 each, leaving 8 for the trough.
    const int arrow = std::max(8, std::min(width(), height() * 2 / 5));
    up_->setGeometry(0, 0, width(), arrow);
    down_->setGeometry(0, height() - arrow, width(), arrow);
}

namespace {

class FitsWidthValidator : public QValidator {
public:
    explicit FitsWidthValidator(EntryField* field) : QValidator(field), field_(field) {}
    // Invalid, not Intermediate, makes the line edit turn down the keystroke itself, so typing
    // stops at the field's width.
    State validate(QString& input, int&) const override { return field_->Fits(input) ? Acceptable : Invalid; }

private:
    EntryField* field_;
};

}  // namespace

EntryField::EntryField(QWidget* parent) : QLineEdit(parent) { setValidator(new FitsWidthValidator(this)); }

// Measures the text in the field's current font: with contents 50 wide and no text margins, 46
// pixels still fit and 47 do not.
bool EntryField::Fits(const QString& text) const {
    const QMargins margins = textMargins();
    // The line edit keeps a couple of pixels on each side for its cursor.
    const int room = contentsRect().width() - margins.left() - margins.right() - 4;
    return fontMetrics().horizontalAdvance(text) <= room;
}

DialogSurface::DialogSurface(QWidget* parent) : QFrame(parent) { setFrameStyle(QFrame::Box | QFrame::Plain); }

// Tab in a child climbs to here through Qt's parent chain. Answering true without moving the focus
// ends the search, so the focus stays put.
bool DialogSurface::focusNextPrevChild(bool) { return true; }

ModalSurface::ModalSurface(TDialog* owner, QWidget* parent) : QDialog(parent), owner_(owner) {}

// QDialog's own reject is not called, so Escape closes the dialog only if the owner's CmCancel
// does so.
void ModalSurface::reject() { owner_->CmCancel(); }

FrameSurface::FrameSurface(TFrameWindow* owner) : QWidget(nullptr), owner_(owner) {}

void FrameSurface::closeEvent(QCloseEvent* event) {
    // Ignored so that Qt does not close the window by itself; the owner's CloseWindow has the say.
    event->ignore();
    owner_->CloseWindow();
}

namespace {

QWidget* MakeControl(QWidget* surface, const ControlTemplate& c, TWindow* owner) {
    const QString text = QString::fromLatin1(c.text);
    switch (c.kind) {
        case ControlKind::Key:
        case ControlKind::DefaultKey: {
            auto* key = new QPushButton(text, surface);
            if (c.kind == ControlKind::DefaultKey) key->setDefault(true);
            const int id = c.id;
            // The lambda keeps a plain pointer, so the owner must outlive the key's clicks; the id
            // is copied because the template entry is only a reference.
            QObject::connect(key, &QPushButton::clicked, key, [owner, id] { owner->EvCommand(BN_CLICKED, id); });
            return key;
        }
        case ControlKind::GroupBox: return new QGroupBox(text, surface);
        case ControlKind::Label: {
            auto* label = new QLabel(text, surface);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case ControlKind::Display: return new DisplayField(surface);
        case ControlKind::Frame: {
            auto* frame = new QFrame(surface);
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            return frame;
        }
        case ControlKind::Stepper: {
            auto* stepper = new Stepper(surface);
            const int id = c.id;
            QObject::connect(stepper, &Stepper::line, stepper, [owner, id](int code) { owner->EvCommand(code, id); });
            return stepper;
        }
        case ControlKind::Entry: return new EntryField(surface);
        case ControlKind::ComboBox: return new QComboBox(surface);
    }
    return nullptr;
}

}  // namespace

void BuildControls(QWidget* surface, ControlIndex& index, const DialogTemplate& tmpl, TWindow* owner) {
    // Lowered in reverse once everything is built: the last one lowered lands at the bottom, so of
    // frames A then B, A ends up under B, as the template orders them.
    std::vector<QWidget*> behind;
    for (const ControlTemplate& c : tmpl.controls) {
        QWidget* w = MakeControl(surface, c, owner);
        // With a repeated id the first control keeps the index entry; later ones are still built
        // and shown, but not found by id.
        if (!index.contains(c.id)) index.insert(c.id, w);
        int height = c.h * kPixelsPerUnitY;
        // A drop-down list's template height includes its open list.
        if (c.kind == ControlKind::ComboBox) height = w->sizeHint().height();
        w->setGeometry(c.x * kPixelsPerUnitX, c.y * kPixelsPerUnitY, c.w * kPixelsPerUnitX, height);
        w->setEnabled(c.enabled);
        w->setVisible(c.visible);
        if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::Frame) behind.push_back(w);
    }
    // Frames are drawn behind what they frame.
    for (auto it = behind.rbegin(); it != behind.rend(); ++it) (*it)->lower();
}

// Null for a widget that is neither kind of surface. The index belongs to the surface, so the
// pointer lasts only as long as it does.
const ControlIndex* ControlsOf(const QWidget* dialog) {
    if (auto* modeless = qobject_cast<const DialogSurface*>(dialog)) return &modeless->controls;
    if (auto* modal = qobject_cast<const ModalSurface*>(dialog)) return &modal->controls;
    return nullptr;
}

}  // namespace owl
