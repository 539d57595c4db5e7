// The "Ports" dialog: the system's serial ports, and for each of COM1..COM4
// its default or the port it is bound to.
#pragma once

#include <array>
#include <vector>

#include <QDialog>
#include <QList>
#include <QString>

#include "link/port_table.h"

class QComboBox;

class PortsDialog : public QDialog {
    Q_OBJECT
public:
    PortsDialog(const PortBindings& bindings, const QList<SystemPort>& present, QWidget* parent = nullptr);

    // What the lists hold now.
    PortBindings Chosen() const;
    QComboBox* List(int slot) const { return lists_[static_cast<std::size_t>(slot)]; }

private:
    std::array<QComboBox*, kPortNames> lists_{};
    // What each list's entries stand for, in entry order; the first is the default.
    std::array<std::vector<std::optional<PortIdentity>>, kPortNames> choices_;
};

// Keeps bindings for this run and stores them in path; a box when they
// cannot be stored.
void ApplyBindings(const PortBindings& bindings, const QString& path);
// Runs the dialog over the bindings in force and applies what OK confirms.
void RunPortsDialog(QWidget* parent);
