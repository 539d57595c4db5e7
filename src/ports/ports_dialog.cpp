/*
 * Lets the user bind each of COM1..COM4 to a serial port, and puts the result into force and on
 * disk. RunPortsDialog lists the ports, fills a PortsDialog from the bindings in force and, on OK,
 * hands Chosen to ApplyBindings. The constructor builds one list per slot together with a parallel
 * vector of identities, and Chosen turns the selected index back into an identity through that
 * vector.
 */
#include "ports/ports_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "diagnostics/diagnose.h"
#include "ports/bindings_file.h"
#include "ports/port_list.h"
#include "toolkit/toolkit_services.h"

namespace {

constexpr const char* kCaption = "Ports";

}  // namespace

PortsDialog::PortsDialog(const PortBindings& bindings, const QList<SystemPort>& present, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Ports"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Serial ports on this system:"), this));
    auto* ports = new QLabel(SystemPortLines(present).join(QLatin1Char('\n')), this);
    ports->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ports->setIndent(12);
    layout->addWidget(ports);

    auto* form = new QFormLayout;
    for (int slot = 0; slot < kPortNames; ++slot) {
        const std::size_t n = static_cast<std::size_t>(slot);
        auto* list = new QComboBox(this);
        list->addItem(QStringLiteral("Default (%1)").arg(DefaultDevicePath(slot)));
        // Every addItem on the list needs a matching push_back here in the same order, or Chosen
        // would return the wrong port. Entry 0, the default, is held as no binding.
        choices_[n].push_back(std::nullopt);
        for (const SystemPort& port : present) {
            list->addItem(PortLine(port));
            choices_[n].push_back(IdentityOf(port));
        }
        const std::optional<PortIdentity>& bound = bindings[n];
        // The binding is resolved to a path first, since the ports in the list are compared by
        // path.
        const QString boundPath = bound ? BoundPath(*bound, present) : QString();
        const auto listed = std::find_if(present.begin(), present.end(),
                                         [&](const SystemPort& port) { return port.path == boundPath; });
        if (!bound) {
            list->setCurrentIndex(0);
        } else if (listed != present.end()) {
            // The default takes entry 0, so ports are shifted by one: the port at offset 1 in
            // present is entry 2.
            list->setCurrentIndex(static_cast<int>(listed - present.begin()) + 1);
        } else {
            // Bound to a port the system does not list now: kept unless the user picks another.
            list->addItem(Describe(*bound) + QStringLiteral(" (not listed now)"));
            // The identity is stored as it came in, so OK without a change keeps it. With two
            // ports present this is entry 3, the last one.
            choices_[n].push_back(bound);
            list->setCurrentIndex(list->count() - 1);
        }
        lists_[n] = list;
        form->addRow(PortName(slot), list);
        // The list still shows and edits the binding while an environment variable decides the
        // slot; the note tells the user why the choice has no effect at present.
        const PortChoice choice = ChoosePort(slot, bindings, present);
        if (choice.source == PortSource::Environment) {
            auto* note = new QLabel(
                QStringLiteral("%1 is set: %2 opens %3").arg(EnvironmentVariable(slot), PortName(slot), choice.path),
                this);
            form->addRow(QString(), note);
        }
    }
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("A port follows its binding the next time it is opened."), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Relies on each list having a selection, which the constructor ensures; an index of -1 would
// become a huge one in the cast. A binding whose port is listed comes back as IdentityOf that
// port, not as the object passed in.
PortBindings PortsDialog::Chosen() const {
    PortBindings chosen;
    for (std::size_t n = 0; n < chosen.size(); ++n)
        chosen[n] = choices_[n][static_cast<std::size_t>(lists_[n]->currentIndex())];
    return chosen;
}

void ApplyBindings(const PortBindings& bindings, const QString& path) {
    // Put into force before the save, so that the choice holds for this run even when the file
    // cannot be written.
    SetBindingsInForce(bindings);
    if (!SaveBindings(path, bindings))
        owl::Toolkit().MessageBox(
            nullptr,
            ("The port bindings could not be saved in " + path.toStdString() + ". They hold until the panel ends."),
            kCaption, owl::MB_ICONEXCLAMATION);
}

void RunPortsDialog(QWidget* parent) {
    QString why;
    const std::optional<QList<SystemPort>> present = ListedPorts(why);
    if (!present) {
        // Also where a start from a terminal or a script shows it.
        const std::string text = PortListUnavailableText(why).toStdString();
        Diagnose(text);
        owl::Toolkit().MessageBox(nullptr, "The Ports dialog cannot be opened: " + text + ".", kCaption,
                                  owl::MB_ICONEXCLAMATION);
        return;
    }
    // Starts from the bindings in force, not from the file, so choices that could not be saved
    // earlier show up again. Cancel changes neither.
    PortsDialog dialog(BindingsInForce(), *present, parent);
    if (dialog.exec() == QDialog::Accepted) ApplyBindings(dialog.Chosen(), BindingsFilePath());
}
