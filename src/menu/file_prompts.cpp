#include "menu/file_prompts.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

std::string CannotWriteText(const std::string& path) { return "Cannot write " + path; }

QString SuggestedPath(const QString& prefix, const QString& extension) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QDir::current().filePath(prefix + QLatin1Char('-') + stamp + QLatin1Char('.') + extension);
}

FilePrompts UserFilePrompts() {
    return {
        [](QWidget* parent, const QString& caption, const QString& suggested, const QString& filter, bool appends) {
            return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr,
                                                appends ? QFileDialog::DontConfirmOverwrite : QFileDialog::Options());
        },
        [](QWidget* parent, const QString& caption, const std::string& path) {
            auto* box = new QMessageBox(QMessageBox::Warning, caption,
                                        QString::fromStdString(CannotWriteText(path)), QMessageBox::Ok, parent);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        },
    };
}
