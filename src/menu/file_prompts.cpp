/*
 * Backs FilePrompts with Qt dialogs: asking for a path blocks until the user answers, while
 * reporting a failure opens a box and returns.
 */
#include "menu/file_prompts.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

std::string CannotWriteText(const std::string& path) { return "Cannot write " + path; }

QString SuggestedPath(const QString& prefix, const QString& extension) {
    // Stamps count whole seconds, so two suggestions within one second with the same prefix and
    // extension are equal.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QDir::current().filePath(prefix + QLatin1Char('-') + stamp + QLatin1Char('.') + extension);
}

void ShowWarning(QWidget* parent, const QString& caption, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    // The box outlives this call, so it must delete itself once closed; open() returns without
    // waiting for that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

FilePrompts UserFilePrompts() {
    return {
        [](QWidget* parent, const QString& caption, const QString& suggested, const QString& filter, bool appends) {
            return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr,
                                                appends ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options());
        },
        [](QWidget* parent, const QString& caption, const std::string& path) {
            ShowWarning(parent, caption, QString::fromStdString(CannotWriteText(path)));
        },
    };
}
