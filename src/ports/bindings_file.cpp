/*
 * Keeps the bindings of port names to USB ids, serial numbers and device paths in an INI file with
 * one group for each port. Loading checks the size, then the raw text, then the groups and their
 * keys, and gives up at a problem with no bindings at all, so a faulty file does not bind some of
 * its ports. A missing file is no problem and binds nothing. LoadBindingsOrWarn turns a problem
 * into a warning, and its caller goes on with no port bound.
 */
#include "ports/bindings_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

#include "diagnostics/diagnose.h"

namespace {

const QString kUsbKey = QStringLiteral("usb");
const QString kSerialKey = QStringLiteral("serial");
const QString kPathKey = QStringLiteral("path");

// Far more than four bindings take; a file beyond it is not read at all.
constexpr qint64 kMostBytes = 64 * 1024;

// Why text is not what the settings reader may be given, or empty: it must be
// UTF-8 without control characters, each line a [port], a key=value, a
// comment or empty. The reader would pass over anything else in silence.
QString TextProblem(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return QStringLiteral("it is no UTF-8 text");
    for (const QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\t'))
            return QStringLiteral("it is no text");
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Trimming also drops the carriage return of a CRLF line, and the empty piece after a final
    // newline passes as an empty line. The message counts lines from 1.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const bool fits = line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')) ||
                          (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) ||
                          line.contains(QLatin1Char('='));
        if (!fits) return QStringLiteral("line %1 is neither a [port] nor a key=value").arg(i + 1);
    }
    return {};
}

// The binding of the settings' current group, or a reason why it is none.
std::optional<PortIdentity> ReadIdentity(const QSettings& settings, QString& problem) {
    // Lower case only: 1a2b:00ff fits, while 1A2B:00FF and 1a2b do not.
    static const QRegularExpression usbId(QStringLiteral("^[0-9a-f]{4}:[0-9a-f]{4}$"));
    // Within a group allKeys lists the keys of subgroups too, with a slash in the name; childKeys
    // leaves them out, so nesting has to be caught here. A later check overwrites an earlier
    // problem, so the last one found is reported. The caller must pass problem in empty, as any
    // text in it means failure.
    for (const QString& key : settings.allKeys())
        if (key.contains(QLatin1Char('/'))) problem = QStringLiteral("nested key '%1'").arg(key);
    for (const QString& key : settings.childKeys())
        if (key != kUsbKey && key != kSerialKey && key != kPathKey)
            problem = QStringLiteral("unknown key '%1'").arg(key);
    const PortIdentity identity{settings.value(kUsbKey).toString(), settings.value(kSerialKey).toString(),
                                settings.value(kPathKey).toString()};
    if (!identity.usbId.isEmpty() && !usbId.match(identity.usbId).hasMatch())
        problem = QStringLiteral("'%1' is no USB vendor:product id").arg(identity.usbId);
    if (identity.usbId.isEmpty() && !identity.serialNumber.isEmpty())
        problem = QStringLiteral("a serial number without a USB id");
    // Without a USB id the path alone has to name the device, so it must be absolute; a group with
    // neither fails here, as an empty path is not absolute. With a USB id the path is taken
    // unchecked and may be missing.
    if (identity.usbId.isEmpty() && !QFileInfo(identity.path).isAbsolute())
        problem = QStringLiteral("'%1' is no device path").arg(identity.path);
    if (!problem.isEmpty()) return std::nullopt;
    return identity;
}

}  // namespace

QString BindingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zeltrik/ports.ini");
}

LoadedBindings LoadBindings(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return {};
    if (!file.isFile() || !file.isReadable()) return {{}, QStringLiteral("it cannot be read")};
    if (file.size() > kMostBytes) return {{}, QStringLiteral("it is larger than 64 KiB")};
    QFile text(path);
    if (!text.open(QIODevice::ReadOnly)) return {{}, QStringLiteral("it cannot be read")};
    // Asks for one byte beyond the limit, so a file that has grown since the size check still
    // shows as too large instead of being cut short unnoticed.
    const QByteArray bytes = text.read(kMostBytes + 1);
    if (bytes.size() > kMostBytes) return {{}, QStringLiteral("it is larger than 64 KiB")};
    const QString textProblem = TextProblem(bytes);
    if (!textProblem.isEmpty()) return {{}, textProblem};
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return {{}, QStringLiteral("it is no settings file")};
    // Checked before any group is entered, as childKeys then lists just the keys that belong to no
    // group.
    if (!settings.childKeys().isEmpty()) return {{}, QStringLiteral("keys outside any port")};
    LoadedBindings loaded;
    for (const QString& group : settings.childGroups()) {
        const int slot = SlotOfName(group);
        if (slot < 0) return {{}, QStringLiteral("'%1' is no port").arg(group)};
        settings.beginGroup(group);
        QString problem;
        loaded.bindings[static_cast<std::size_t>(slot)] = ReadIdentity(settings, problem);
        settings.endGroup();
        if (!problem.isEmpty()) return {{}, group + QStringLiteral(": ") + problem};
    }
    return loaded;
}

PortBindings LoadBindingsOrWarn(const QString& path, std::ostream& err) {
    LoadedBindings loaded = LoadBindings(path);
    if (!loaded.problem.isEmpty())
        Diagnose("ignoring " + path.toStdString() + " (" + loaded.problem.toStdString() + "); no port is bound", err);
    return loaded.bindings;
}

bool SaveBindings(const QString& path, const PortBindings& bindings) {
    QSettings settings(path, QSettings::IniFormat);
    // Drops what the file held before; without it a port that is no longer bound would keep its
    // old group.
    settings.clear();
    for (int slot = 0; slot < kPortNames; ++slot) {
        const std::optional<PortIdentity>& binding = bindings[static_cast<std::size_t>(slot)];
        if (!binding) continue;
        settings.beginGroup(PortName(slot));
        if (!binding->usbId.isEmpty()) {
            settings.setValue(kUsbKey, binding->usbId);
            // Written only along with a USB id, since ReadIdentity refuses a serial number without
            // one and with it the whole file.
            if (!binding->serialNumber.isEmpty()) settings.setValue(kSerialKey, binding->serialNumber);
        }
        settings.setValue(kPathKey, binding->path);
        settings.endGroup();
    }
    // setValue may leave changes in memory; sync writes them out, so the status read after it
    // covers a failed write too.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
