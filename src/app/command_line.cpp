#include "app/command_line.h"

#include <string_view>
#include <variant>

#include <QCommandLineParser>
#include <QStringList>

#include "diagnostics/diagnose.h"
#include "menu/file_prompts.h"
#include "ports/port_list.h"
#include "record/csv_file.h"
#include "zeltrik_version.h"

namespace {

constexpr const char* kUsage = "Usage: zeltrik [options]";

// Qt names the program after the running application, or not at all before one
// exists: the usage names it as installed.
std::string HelpText(const QCommandLineParser& parser) {
    const QString text = parser.helpText();
    return kUsage + text.mid(text.indexOf(QLatin1Char('\n'))).toStdString();
}

// The value of the last --record as its bytes were given: the parser's text
// would turn a name that is not UTF-8 into another one. An argument is a
// value only right after --record: a listen address is never "--record".
std::string RawRecordValue(const std::vector<std::string>& arguments) {
    constexpr std::string_view kName = "--record";
    std::string value;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        if (a == "--") break;
        if (a == kName && i + 1 < arguments.size()) {
            value = arguments[++i];
        } else if (a.starts_with(kName) && a.size() > kName.size() && a[kName.size()] == '=') {
            value = a.substr(kName.size() + 1);
        }
    }
    return value;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromLocal8Bit(a.c_str());
    if (args.isEmpty()) args << QStringLiteral("zeltrik");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("TALVEN Remote Control Tester: the front panel of a bench power supply on a serial line."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Record every reading into FILE (CSV), appending to it."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption trend(QStringLiteral("trend"), QStringLiteral("Open the trend window at the start."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(record);
    parser.addOption(trend);
    const QCommandLineOption listPorts(
        QStringLiteral("list-ports"),
        QStringLiteral("List the serial ports and the device each of COM1 to COM4 opens, and exit."));
    parser.addOption(listPorts);
    const QCommandLineOption metrics(QStringLiteral("metrics"),
                                     QStringLiteral("Serve the readings to Prometheus at http://[ADDRESS:]PORT/metrics "
                                                    "(address 127.0.0.1 unless named; port 0: a free one)."),
                                     QStringLiteral("[ADDRESS:]PORT"));
    parser.addOption(metrics);

    const auto fail = [&](const QString& message) {
        Diagnose(message.toStdString(), err);
        err << kUsage << '\n';
        return ParsedCommandLine{std::nullopt, kUsageError};
    };
    if (!parser.parse(args)) return fail(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) {
        out << HelpText(parser);
        return {std::nullopt, 0};
    }
    if (parser.isSet(version)) {
        out << "zeltrik " << kProgramVersion << '\n';
        return {std::nullopt, 0};
    }
    if (parser.isSet(listPorts)) return {std::nullopt, ListPortsCommand(out, err)};
    CommandLine line;
    line.trend = parser.isSet(trend);
    if (parser.isSet(metrics)) {
        auto where = scpi::ParseListenAddress(parser.value(metrics).toStdString());
        if (const auto* reason = std::get_if<std::string>(&where))
            return fail(QStringLiteral("--metrics %1").arg(QString::fromStdString(*reason)));
        line.metrics = std::get<scpi::ListenAddress>(where);
    }
    if (parser.isSet(record)) {
        line.record = RawRecordValue(arguments);
        // Found out now, while the user still reads the terminal, not in a box later.
        std::string reason;
        line.recordFile = CsvFile::Open(line.record, &reason);
        if (!line.recordFile) {
            Diagnose(CannotWriteText(TargetText(line.record, reason)), err);
            return {std::nullopt, kUsageError};
        }
    }
    return {std::move(line), 0};
}
