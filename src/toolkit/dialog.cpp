// Dialogs from templates, modal or on a frame, and their transfer records.
#include <QDialog>
#include <QPoint>

#include "control_widgets.h"
#include "toolkit/toolkit.h"
#include "window_impl.h"

namespace owl {

TDialog::TDialog(TWindow* parent, TResId resId) : TWindow(parent), template_(FindDialogTemplate(resId)) {}

TDialog::~TDialog() = default;

QWidget* TDialog::MakeWidget(QWidget* parentWidget) {
    const DialogTemplate& t = *template_;
    QWidget* surface;
    ControlIndex* controls;
    // Execute sets modal_ before Create, which is what selects the dialog here; otherwise the
    // surface is a plain panel inside the parent.
    if (modal_) {
        auto* dialog = new ModalSurface(this, parentWidget);
        controls = &dialog->controls;
        dialog->setWindowTitle(QString::fromLatin1(t.caption));
        dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::CustomizeWindowHint);
        if (parentWidget) {
            // The template's position counts from the parent's top-left corner, but a top-level
            // dialog is moved in screen coordinates, so the parent's origin is added.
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
    // Fills the index through the pointer taken above; the child controls find their widgets there
    // afterwards.
    BuildControls(surface, *controls, t, this);
    return surface;
}

namespace {

// Keeps the order in which the children were added, because TransferBuffer pairs boxes with fields
// by position alone.
std::vector<TComboBox*> ComboChildren(std::vector<TWindow*>& children) {
    std::vector<TComboBox*> boxes;
    for (TWindow* child : children)
        if (auto* box = dynamic_cast<TComboBox*>(child)) boxes.push_back(box);
    return boxes;
}

}  // namespace

int TDialog::Execute() {
    modal_ = true;
    modalResult_ = 0;
    Create();
    // Needs the widgets that Create has just made: before that the combo boxes have no handle and
    // Transfer does nothing.
    TransferBuffer(true);
    Toolkit().RunModal(*this);
    // Still 0 when the run ended without EndModal, which counts as a cancel.
    if (modalResult_ == 0) modalResult_ = IDCANCEL;
    Destroy();
    modal_ = false;
    return modalResult_;
}

void TDialog::TransferBuffer(bool toControls) {
    if (!transfer_) return;
    const auto fields = transfer_->Fields();
    const auto boxes = ComboChildren(impl_->children);
    // The shorter list ends the copy: with three fields and two boxes, the third field is left
    // alone.
    for (std::size_t i = 0; i < fields.size() && i < boxes.size(); ++i) boxes[i]->Transfer(*fields[i], toControls);
}

void TDialog::EndModal(int result) {
    // Stored before done() ends the loop, since RunModal returns ModalResult and not Qt's own
    // result.
    modalResult_ = result;
    if (auto* dialog = qobject_cast<QDialog*>(Widget())) dialog->done(result);
}

void TDialog::CmOk() {
    if (!modal_) {
        Destroy();
        return;
    }
    // Only this path copies back, so a cancelled dialog leaves the record as it was.
    TransferBuffer(false);
    EndModal(IDOK);
}

void TDialog::CmCancel() { CloseWindow(IDCANCEL); }

void TDialog::CloseWindow(int retVal) {
    // A modal window is only ended here; Execute destroys it once the loop has returned.
    if (modal_)
        EndModal(retVal);
    else
        Destroy();
}

void TDialog::EvCommand(int code, int id) {
    // The response table goes first and can replace the default OK and Cancel. SB_LINEUP is 0 like
    // BN_CLICKED, so the id tests below are what keep an unhandled up arrow from closing the
    // dialog.
    if (Dispatch(code, id) || code != BN_CLICKED) return;
    if (id == IDOK)
        CmOk();
    else if (id == IDCANCEL)
        CmCancel();
}

bool TDialog::Dispatch(int, int) { return false; }

}  // namespace owl
