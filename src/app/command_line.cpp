/*
 * Turns the program's arguments into a CommandLine, or into an exit code alone when there is
 * nothing to run. Control goes from the options file to Qt's parser, then through the checks of
 * each value, and last to the display check and the opening of the output files, so an earlier
 * refusal leaves none of those files made. Small helpers turn one text into one value and give
 * none for a bad one; ParseCommandLine words the refusal. File names come from the raw arguments
 * instead of the parser, which keeps their bytes.
 */
#include "app/command_line.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <variant>

#include <QCommandLineParser>
#include <QStringList>

#include "app/display_check.h"
#include "app/options_file.h"
#include "diagnostics/diagnose.h"
#include "menu/file_prompts.h"
#include "mqtt/broker_url.h"
#include "mqtt/topics.h"
#include "ports/port_list.h"
#include "protocol/protocol.h"
#include "record/csv_file.h"
#include "safety/ramp.h"
#include "safety/watchdog.h"
#include "scpi/session.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_window.h"
#include "version/identity.h"
#include "zeltrik_version.h"

namespace {

// Serves twice: at the head of the help, and after the reason when ParseCommandLine refuses an
// option.
constexpr const char* kUsage = "Usage: zeltrik [options]";

// Qt names the program after the running application, or not at all before one
// exists: the usage names it as installed.
std::string HelpText(const QCommandLineParser& parser) {
    const QString text = parser.helpText();
    // Qt's own usage is the first line of its text and is cut off up to the newline. The newline
    // stays, so the description still begins on its own line.
    return kUsage + text.mid(text.indexOf(QLatin1Char('\n'))).toStdString();
}

// The options that give something out without a window: --headless needs one
// of them. A tool that works without a window adds its row.
constexpr std::array<std::string_view, 7> kToolOptions{"record", "scpi", "vxi11", "metrics", "web", "sequence", "mqtt"};

// The options that take a value, as the arguments write them.
constexpr std::array<std::string_view, 19> kValueOptions{
    "--record",   "--scpi",        "--scpi-idle",   "--vxi11",     "--metrics", "--web",
    "--sequence", "--repeat",      "--audit",       "--mqtt",      "--mqtt-ca", "--mqtt-password-file",
    "--mqtt-id",  "--max-voltage", "--max-current", "--max-power", "--options", "--slew",
    "--watchdog"};

// The bench's maxima, each an option and a key of the options file.
struct MaximumOption {
    // Without the leading dashes, as the parser registers it; the refusal puts them in front.
    const char* name;
    // Plural, for the refusal: "is no number of volts from 0 to ...".
    const char* units;
    const char* valueName;
    // The upper end of the range, itself allowed; help and refusal print it too.
    double supplyMax;
    // Where the value goes in CommandLine::maxima. A pointer to member lets one loop fill all the
    // maxima.
    std::optional<double> safety::Maxima::*field;
    // Completes the help's "Refuse any setpoint of ...".
    const char* what;
};
// ParseCommandLine builds its parser options from these rows and later pairs the two by index, so
// both loops have to walk the table in the same order.
constexpr std::array<MaximumOption, 3> kMaximumOptions = {{
    {"max-voltage", "volts", "V", protocol::kMaxOutputVoltage, &safety::Maxima::voltage,
     "the output voltage and the voltage limit"},
    {"max-current", "amperes", "A", protocol::kMaxCurrentLimit, &safety::Maxima::current, "the current limit"},
    {"max-power", "watts", "W", protocol::kMaxPowerLimit, &safety::Maxima::power, "the power limit"},
}};

// What an options file may set.
constexpr std::array<std::string_view, 5> kFileKeys{"max-voltage", "max-current", "max-power", "slew", "watchdog"};

// A maximum: a number from 0 to what the supply itself takes.
std::optional<double> MaximumValue(const QString& text, double supplyMax) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(value >= 0 && value <= supplyMax)) return std::nullopt;
    return value;
}

// A slew rate in V/s, or INF for none.
std::optional<std::optional<double>> SlewValue(const QString& text) {
    // The outer optional says whether the text was understood, the inner one whether there is a
    // rate. INF gives an outer value holding an empty inner one; bad text gives an empty outer
    // one.
    if (text.compare(QStringLiteral("INF"), Qt::CaseInsensitive) == 0) return std::optional<double>();
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Refuses NaN in the same way as MaximumValue; both ends of the range pass.
    if (!ok || !(value >= safety::kMinSlew && value <= safety::kMaxSlew)) return std::nullopt;
    return value;
}

// A watchdog delay in whole seconds.
std::optional<std::chrono::seconds> WatchdogSeconds(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt fails on a fraction, on trailing letters and on a number too large for an int, so
    // "1.5" and "10s" are refused just as an empty text is.
    if (!ok || value < safety::kMinWatchdogDelay.count() || value > safety::kMaxWatchdogDelay.count())
        return std::nullopt;
    return std::chrono::seconds(value);
}

// The value of the last option name (a file's) as its bytes were given: the
// parser's text would turn a name that is not UTF-8 into another one. The
// argument right after an option with a value is that value, whatever it is.
// None when the option is not given.
std::optional<std::string> RawValue(const std::vector<std::string>& arguments, std::string_view name) {
    // A later match overwrites an earlier one: the last one given wins, as it does with the
    // parser's value().
    std::optional<std::string> value;
    // Starts after the program's name at index 0; an empty list gives none.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        // The parser takes what follows a bare "--" as positional, so no option may be found
        // there.
        if (a == "--") break;
        // The whole table is tried, not just the wanted name, to tell values from options. In
        // "--audit --record --record a.csv" the first "--record" is the audit file's name: it is
        // skipped, and the second one gives "a.csv". An option with a value that has no row here
        // could have its value taken for an option.
        for (std::string_view option : kValueOptions) {
            // An option that ends the list has no value and matches nothing here; the parser then
            // refuses it.
            if (a == option && i + 1 < arguments.size()) {
                if (option == name) value = arguments[i + 1];
                ++i;
                break;
            }
            // The '=' has to follow the name directly. "--mqtt-ca=x" starts with "--mqtt" too, but
            // has '-' at index 6, so it is not taken for that option.
            if (a.starts_with(option) && a.size() > option.size() && a[option.size()] == '=') {
                // Nothing after the '=' gives an empty string, which differs from none: the option
                // was given.
                if (option == name) value = std::string(a.substr(option.size() + 1));
                break;
            }
        }
    }
    return value;
}

// A run's repeat count: a whole number within the window's own range.
std::optional<int> RepeatCount(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // Zero is refused: it means neither no run nor an endless one.
    if (!ok || value < 1 || value > sequence::SequenceWindow::kMaxRepeat) return std::nullopt;
    return value;
}

// The longest idle limit: a day.
constexpr int kMaxScpiIdle = 86400;

// An idle limit in whole seconds.
std::optional<std::chrono::seconds> IdleSeconds(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // Both ends pass: "1" and "86400" are taken, "0" and "86401" give none.
    if (!ok || value < 1 || value > kMaxScpiIdle) return std::nullopt;
    return std::chrono::seconds(value);
}

// The longest password taken, from the environment or a file.
constexpr std::size_t kMaxPassword = 1024;

// The first line of a password file; none, with why, when it gives none.
std::optional<std::string> PasswordFromFile(const std::string& path, std::string& why) {
    std::ifstream file(path, std::ios::binary);
    // Two bytes over the longest password leave room for its CR LF: 1024 + 2 = 1026. A line that
    // is too long still shows: 1025 bytes and a CR fill the buffer, and without the CR 1025 is
    // still above 1024.
    std::string text(kMaxPassword + 2, '\0');
    if (file) file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets both the fail and the eof bit, which is the usual case
    // and no error. A failed open or a broken read sets no eof and ends here.
    if (!file && !file.eof()) {
        why = "cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Cuts the buffer to what was read; otherwise its unused NUL bytes would count as part of the
    // password.
    text.resize(static_cast<std::size_t>(file.gcount()));
    // Without a newline find gives npos, and substr keeps the whole text.
    text = text.substr(0, text.find('\n'));
    if (text.ends_with('\r')) text.pop_back();
    if (text.size() > kMaxPassword) why = path + " holds more than " + std::to_string(kMaxPassword) + " bytes";
    if (text.empty()) why = path + " holds no password";
    // The reason doubles as the failure flag, so the caller has to pass it in empty.
    if (!why.empty()) return std::nullopt;
    return text;
}

// "--record, --scpi or --sequence", from the table.
QString ToolOptionsText() {
    QString text;
    // The last name is joined with " or ", those between with a comma: "--record, --scpi, --vxi11,
    // --metrics, --web, --sequence or --mqtt".
    for (std::size_t i = 0; i < kToolOptions.size(); ++i) {
        if (i > 0) text += i + 1 == kToolOptions.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        text += QStringLiteral("--") + QString::fromLatin1(kToolOptions[i].data(), kToolOptions[i].size());
    }
    return text;
}

}  // namespace

// With a command line the code is 0 and the program goes on. Without one the code is what it ends
// with: 0 for help and version, kUsageError for a refusal, the command's own result for
// --list-ports and --mqtt-forget. Help and version go to out, refusals to err.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromLocal8Bit(a.c_str());
    // The parser skips the first entry as the program's name, and the file's options go in from
    // index 1, so there has to be one even when no arguments came.
    if (args.isEmpty()) args << QStringLiteral("zeltrik");
    // The file's settings come first, so that the command line's win.
    if (const std::optional<std::string> optionsFile = RawValue(arguments, "--options")) {
        auto read = ReadOptionsFile(*optionsFile, kFileKeys);
        // The result holds either the reason as a string or the options as a list.
        if (const auto* why = std::get_if<std::string>(&read)) {
            Diagnose(*optionsFile + ": " + *why, err);
            return {std::nullopt, kUsageError};
        }
        // The file's options go in after the program's name, in their own order and ahead of the
        // typed ones. The parser's value() gives the last one: with 12 volts in the file and
        // --max-voltage 5 typed, 5 counts. RawValue does not see them, as it reads the untouched
        // arguments.
        int at = 1;
        for (const std::string& option : std::get<std::vector<std::string>>(read))
            args.insert(at++, QString::fromStdString(option));
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kProduct) +
                                     QStringLiteral(": the front panel of a bench power supply on a serial line."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Record every reading into FILE (CSV), appending to it."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption trend(QStringLiteral("trend"), QStringLiteral("Open the trend window at the start."));
    const QCommandLineOption scpiOption(
        QStringLiteral("scpi"),
        QStringLiteral("Serve SCPI on a TCP socket at [ADDRESS:]PORT (ADDRESS 127.0.0.1 unless named; PORT 0 takes a "
                       "free one): scripts such as PyVISA control the supply beside the panel."),
        QStringLiteral("[ADDRESS:]PORT"));
    // The numbers in this text come from the constants that the check and the refusal use, so a
    // changed limit shows in all of them.
    const QCommandLineOption scpiIdle(
        QStringLiteral("scpi-idle"),
        QStringLiteral("Close an SCPI client that has sent nothing for SECONDS (1 to %1; %2 unless named), unless its "
                       "commands or replies are still on their way.")
            .arg(kMaxScpiIdle)
            .arg(scpi::kDefaultIdleLimit.count()),
        QStringLiteral("SECONDS"));
    const QCommandLineOption headless(QStringLiteral("headless"),
                                      QStringLiteral("Run without a window and without a display; boxes become lines "
                                                     "on standard error. Needs a tool such as ") +
                                          ToolOptionsText() + QStringLiteral("."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(record);
    parser.addOption(trend);
    const QCommandLineOption vxi11Option(
        QStringLiteral("vxi11"),
        QStringLiteral("Serve the supply as a VXI-11 instrument (TCPIP::host::INSTR, device inst0) at "
                       "[ADDRESS:]PORT (ADDRESS 127.0.0.1 unless named; PORT 0 takes a free one), registered with "
                       "the system's portmapper (rpcbind)."),
        QStringLiteral("[ADDRESS:]PORT"));
    parser.addOption(scpiOption);
    parser.addOption(scpiIdle);
    parser.addOption(vxi11Option);
    const QCommandLineOption sequenceOption(
        QStringLiteral("sequence"),
        QStringLiteral("Run the test sequence in FILE (CSV) once the supply answers; with --headless the program "
                       "ends with it: 0 when every check passed, 3 when one failed or the run stopped."),
        QStringLiteral("FILE"));
    const QCommandLineOption repeatOption(
        QStringLiteral("repeat"), QStringLiteral("Run the --sequence N times (1 to 9999)."), QStringLiteral("N"));
    parser.addOption(sequenceOption);
    parser.addOption(repeatOption);
    parser.addOption(headless);
    const QCommandLineOption listPorts(
        QStringLiteral("list-ports"),
        QStringLiteral("List the serial ports and the device each of COM1 to COM4 opens, and exit."));
    parser.addOption(listPorts);
    const QCommandLineOption metrics(QStringLiteral("metrics"),
                                     QStringLiteral("Serve the readings to Prometheus at http://[ADDRESS:]PORT/metrics "
                                                    "(address 127.0.0.1 unless named; port 0: a free one)."),
                                     QStringLiteral("[ADDRESS:]PORT"));
    parser.addOption(metrics);
    const QCommandLineOption web(QStringLiteral("web"),
                                 QStringLiteral("Serve the readings over HTTP at http://[ADDRESS:]PORT/: as JSON at "
                                                "/api/readings, as Server-Sent Events at /events (address 127.0.0.1 "
                                                "unless named; port 0: a free one; the port of --metrics shares it)."),
                                 QStringLiteral("[ADDRESS:]PORT"));
    parser.addOption(web);
    const QCommandLineOption audit(QStringLiteral("audit"),
                                   QStringLiteral("Append one JSON line to FILE for every change asked of the supply, "
                                                  "from any source: when, who, what was sent and what became of it."),
                                   QStringLiteral("FILE"));
    parser.addOption(audit);
    const QCommandLineOption mqttOption(
        QStringLiteral("mqtt"),
        QStringLiteral("Publish the readings to the MQTT broker at mqtt://[USER@]HOST[:PORT] (mqtts:// for TLS), with "
                       "Home Assistant discovery, and take its commands. The password comes from "
                       "ZELTRIK_MQTT_PASSWORD or --mqtt-password-file."),
        QStringLiteral("URL"));
    const QCommandLineOption mqttCa(QStringLiteral("mqtt-ca"),
                                    QStringLiteral("Trust the broker's certificate from the CA certificates in FILE "
                                                   "(PEM) instead of the system's."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption mqttPasswordFile(
        QStringLiteral("mqtt-password-file"),
        QStringLiteral("Log in to the broker with the first line of FILE as the password."), QStringLiteral("FILE"));
    const QCommandLineOption mqttId(
        QStringLiteral("mqtt-id"),
        QStringLiteral("Publish under zeltrik/ID/ (a-z, 0-9 and _; the host's name and the port's unless named)."),
        QStringLiteral("ID"));
    const QCommandLineOption mqttForget(
        QStringLiteral("mqtt-forget"),
        QStringLiteral(
            "Clear this panel's retained discovery and availability topics on the --mqtt broker, and exit."));
    // The braces hold copies, and the parser finds an option by its names, so the originals still
    // serve for isSet() and value() below.
    for (const QCommandLineOption& option : {mqttOption, mqttCa, mqttPasswordFile, mqttId, mqttForget})
        parser.addOption(option);
    const QCommandLineOption noAnnounce(
        QStringLiteral("no-announce"),
        QStringLiteral("Do not announce the network services (--scpi, --vxi11) over DNS-SD "
                       "through the system's Avahi."));
    parser.addOption(noAnnounce);
    // Kept beside the parser, since their values are asked for later: maxima[i] belongs to
    // kMaximumOptions[i].
    std::vector<QCommandLineOption> maxima;
    for (const MaximumOption& m : kMaximumOptions)
        maxima.emplace_back(QString::fromLatin1(m.name),
                            QStringLiteral("Refuse any setpoint of %1 above %2 (from 0 to %3), whoever sends it.")
                                .arg(QString::fromLatin1(m.what), QString::fromLatin1(m.valueName))
                                .arg(m.supplyMax),
                            QString::fromLatin1(m.valueName));
    for (const QCommandLineOption& option : maxima) parser.addOption(option);
    const QCommandLineOption slewOption(
        QStringLiteral("slew"),
        QStringLiteral("Change the output voltage at V/s at most (%1 to %2; INF, the default: at once), whoever "
                       "asks for it; the encoder's steps still go at once.")
            .arg(safety::kMinSlew)
            .arg(safety::kMaxSlew),
        QStringLiteral("V/s"));
    parser.addOption(slewOption);
    const QCommandLineOption watchdogOption(
        QStringLiteral("watchdog"),
        QStringLiteral("Switch the output off when no network client has sent a line for SECONDS (%1 to %2) while "
                       "it is on.")
            .arg(safety::kMinWatchdogDelay.count())
            .arg(safety::kMaxWatchdogDelay.count()),
        QStringLiteral("SECONDS"));
    parser.addOption(watchdogOption);
    const QCommandLineOption offAtStart(QStringLiteral("output-off-at-start"),
                                        QStringLiteral("Switch the output off once the supply first answers."));
    const QCommandLineOption offAtExit(
        QStringLiteral("output-off-at-exit"),
        QStringLiteral("Switch the output off when the program ends, however it ends (Exit, the window's close, a "
                       "signal)."));
    parser.addOption(offAtStart);
    parser.addOption(offAtExit);
    const QCommandLineOption optionsOption(
        QStringLiteral("options"),
        QStringLiteral("Read options from FILE, one key=value a line (max-voltage=12): max-voltage, max-current, "
                       "max-power, slew, watchdog. The command line's own win."),
        QStringLiteral("FILE"));
    parser.addOption(optionsOption);

    // Gives the reason and then the usage line. Callers return its result at once, so the first
    // refusal is the one shown. Failures of the options file, the sequence, the display and the
    // output files call Diagnose themselves and leave the usage out.
    const auto fail = [&](const QString& message) {
        Diagnose(message.toStdString(), err);
        err << kUsage << '\n';
        return ParsedCommandLine{std::nullopt, kUsageError};
    };
    // parse() only reports an error. Qt's process() would print it and exit by itself, past the
    // streams given here.
    if (!parser.parse(args)) return fail(parser.errorText());
    // Comes before the values are checked, so "--help --slew x" still shows the help.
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
    line.outputOffAtStart = parser.isSet(offAtStart);
    line.outputOffAtExit = parser.isSet(offAtExit);
    line.headless = parser.isSet(headless);
    line.announce = !parser.isSet(noAnnounce);
    if (line.headless) {
        if (line.trend) return fail(QStringLiteral("--trend needs a window; --headless has none."));
        // Options outside kToolOptions do not count: --headless with just --audit is refused, as
        // an audit file alone is no tool.
        bool anyTool = false;
        for (std::string_view tool : kToolOptions)
            anyTool = anyTool || parser.isSet(QString::fromLatin1(tool.data(), tool.size()));
        if (!anyTool)
            return fail(
                QStringLiteral("nothing would come out of --headless: name a tool such as %1.").arg(ToolOptionsText()));
    }
    // The listening tools, each at its [ADDRESS:]PORT, its refusal led as before.
    const struct {
        // A reference is enough: the array is used only in the loop below, while the options are
        // still in scope.
        const QCommandLineOption& option;
        const char* lead;
        // The member of CommandLine that receives the parsed address.
        std::optional<scpi::ListenAddress> CommandLine::*where;
    } listeners[] = {{scpiOption, "--scpi:", &CommandLine::scpi},
                     {vxi11Option, "--vxi11:", &CommandLine::vxi11},
                     {metrics, "--metrics", &CommandLine::metrics},
                     {web, "--web", &CommandLine::web}};
    for (const auto& listener : listeners) {
        if (!parser.isSet(listener.option)) continue;
        auto where = scpi::ParseListenAddress(parser.value(listener.option).toStdString());
        if (const auto* why = std::get_if<std::string>(&where))
            return fail(QStringLiteral("%1 %2").arg(QLatin1String(listener.lead), QString::fromStdString(*why)));
        line.*listener.where = std::get<scpi::ListenAddress>(where);
    }
    if (parser.isSet(scpiIdle)) {
        // Refused rather than ignored: without --scpi there is no client to close.
        if (!parser.isSet(scpiOption)) return fail(QStringLiteral("--scpi-idle needs --scpi."));
        const std::optional<std::chrono::seconds> idle = IdleSeconds(parser.value(scpiIdle));
        if (!idle)
            return fail(QStringLiteral("--scpi-idle: \"%1\" is no whole number of seconds from 1 to %2.")
                            .arg(parser.value(scpiIdle))
                            .arg(kMaxScpiIdle));
        line.scpiIdle = *idle;
    }
    // Runs by index because the table's row and the parser's option have to be taken together.
    for (std::size_t i = 0; i < kMaximumOptions.size(); ++i) {
        const MaximumOption& m = kMaximumOptions[i];
        if (!parser.isSet(maxima[i])) continue;
        const std::optional<double> value = MaximumValue(parser.value(maxima[i]), m.supplyMax);
        if (!value)
            return fail(QStringLiteral("--%1: \"%2\" is no number of %3 from 0 to %4.")
                            .arg(QString::fromLatin1(m.name), parser.value(maxima[i]), QString::fromLatin1(m.units))
                            .arg(m.supplyMax));
        line.maxima.*m.field = *value;
    }
    if (parser.isSet(slewOption)) {
        const auto slew = SlewValue(parser.value(slewOption));
        if (!slew)
            return fail(QStringLiteral("--slew: \"%1\" is neither INF nor a number of V/s from %2 to %3.")
                            .arg(parser.value(slewOption))
                            .arg(safety::kMinSlew)
                            .arg(safety::kMaxSlew));
        // Stores the inner optional: empty after INF, otherwise the rate.
        line.slew = *slew;
    }
    if (parser.isSet(watchdogOption)) {
        const std::optional<std::chrono::seconds> delay = WatchdogSeconds(parser.value(watchdogOption));
        if (!delay)
            return fail(QStringLiteral("--watchdog: \"%1\" is no whole number of seconds from %2 to %3.")
                            .arg(parser.value(watchdogOption))
                            .arg(safety::kMinWatchdogDelay.count())
                            .arg(safety::kMaxWatchdogDelay.count()));
        line.watchdog = *delay;
    }
    // Checked ahead of the --mqtt block, which would pass over these options in silence when no
    // broker is named.
    for (const QCommandLineOption& needsBroker : {mqttCa, mqttPasswordFile, mqttId, mqttForget})
        if (parser.isSet(needsBroker) && !parser.isSet(mqttOption))
            return fail(QStringLiteral("--%1 needs --mqtt.").arg(needsBroker.names().constFirst()));
    if (parser.isSet(mqttOption)) {
        // Filled step by step and moved into the command line only after its last check.
        MqttOption broker;
        auto url = mqtt::ParseBrokerUrl(parser.value(mqttOption).toStdString());
        if (const auto* why = std::get_if<std::string>(&url))
            return fail(QStringLiteral("--mqtt: %1").arg(QString::fromStdString(*why)));
        broker.broker.url = std::get<mqtt::BrokerUrl>(url);
        if (parser.isSet(mqttCa)) {
            // The CA file serves to check the broker's certificate, and a connection without TLS
            // has none.
            if (!broker.broker.url.tls) return fail(QStringLiteral("--mqtt-ca needs an mqtts:// broker."));
            // The dereference relies on isSet() above: the parser and RawValue read the same
            // arguments, and the options file has no key for this option. The same holds for the
            // other RawValue calls on file names below.
            broker.broker.caFile = *RawValue(arguments, "--mqtt-ca");
            // Opened just to find out whether it can be read; the temporary stream closes again at
            // once.
            if (!std::ifstream(broker.broker.caFile))
                return fail(QStringLiteral("--mqtt-ca: cannot read %1: %2")
                                .arg(QString::fromStdString(broker.broker.caFile),
                                     QString::fromLocal8Bit(std::strerror(errno))));
        }
        // The file goes before the environment: when it is given, the variable is not looked at. A
        // variable that is set but empty counts as no password.
        if (parser.isSet(mqttPasswordFile)) {
            std::string why;
            broker.broker.password = PasswordFromFile(*RawValue(arguments, "--mqtt-password-file"), why);
            if (!broker.broker.password)
                return fail(QStringLiteral("--mqtt-password-file: %1").arg(QString::fromStdString(why)));
        } else if (const char* password = std::getenv("ZELTRIK_MQTT_PASSWORD"); password && *password) {
            // The same limit as for a password file: 1024 bytes pass, 1025 do not.
            if (std::strlen(password) > kMaxPassword)
                return fail(QStringLiteral("ZELTRIK_MQTT_PASSWORD holds more than %1 bytes.").arg(kMaxPassword));
            broker.broker.password = password;
        }
        // Stands after both sources, so a password from the environment is refused too when the
        // URL names no user.
        if (broker.broker.password && broker.broker.url.user.empty())
            return fail(QStringLiteral("--mqtt: a password needs a user: mqtt://USER@HOST"));
        if (parser.isSet(mqttId)) {
            broker.id = parser.value(mqttId).toStdString();
            // Gives the reason when the ID cannot be used, and nothing when it can.
            if (const auto why = mqtt::IdProblem(*broker.id))
                return fail(QStringLiteral("--mqtt-id: %1").arg(QString::fromStdString(*why)));
        }
        // Placed after the broker's checks, so it works with the same URL, certificate, password
        // and ID as a run would, and before the display check, so it needs no display.
        if (parser.isSet(mqttForget)) return {std::nullopt, ForgetMqtt(broker, err)};
        line.mqtt = std::move(broker);
    }
    if (parser.isSet(repeatOption) && !parser.isSet(sequenceOption))
        return fail(QStringLiteral("--repeat needs --sequence."));
    if (parser.isSet(sequenceOption)) {
        SequenceOption run;
        if (parser.isSet(repeatOption)) {
            const std::optional<int> repeat = RepeatCount(parser.value(repeatOption));
            if (!repeat)
                return fail(QStringLiteral("--repeat: \"%1\" is no whole number from 1 to %2.")
                                .arg(parser.value(repeatOption))
                                .arg(sequence::SequenceWindow::kMaxRepeat));
            run.repeat = *repeat;
        }
        run.file = *RawValue(arguments, "--sequence");
        // Takes the maxima already stored in the command line, so this block has to stay below the
        // loop that fills them.
        sequence::SequenceFile file = sequence::ReadSequenceFile(run.file, line.maxima);
        if (file.error) {
            Diagnose(run.file + ": " + file.error->message, err);
            return {std::nullopt, kUsageError};
        }
        run.steps = std::move(file.steps);
        line.sequence = std::move(run);
    }
    // Once the options are understood, before any file is made: Qt would
    // abort without a display. --headless brings its own.
    if (const std::optional<std::string> missing = parser.isSet(headless) ? std::nullopt : MissingDisplay()) {
        Diagnose(*missing, err);
        return {std::nullopt, kUsageError};
    }
    if (parser.isSet(record)) {
        // Taken as raw bytes, so that a name that is not UTF-8 opens the file the user meant.
        line.record = *RawValue(arguments, "--record");
        // Found out now, while the user still reads the terminal, not in a box later.
        std::string reason;
        // The opened file travels in the command line, so the run writes to the one tested here
        // instead of opening it again.
        line.recordFile = CsvFile::Open(line.record, &reason);
        if (!line.recordFile) {
            Diagnose(CannotWriteText(TargetText(line.record, reason)), err);
            return {std::nullopt, kUsageError};
        }
    }
    if (parser.isSet(audit)) {
        // Needed only here, for opening and for the message; unlike the recording's name, it is
        // not kept in the command line.
        const std::string path = *RawValue(arguments, "--audit");
        std::string reason;
        line.auditFile = LineFile::Open(path, {}, &reason);
        if (!line.auditFile) {
            Diagnose(CannotWriteText(TargetText(path, reason)), err);
            return {std::nullopt, kUsageError};
        }
    }
    // The original read no command line: whatever started it with an argument
    // got a panel, and still does.
    for (const QString& stray : parser.positionalArguments())
        Diagnose(QStringLiteral("ignoring the argument '%1': the panel takes only options (see --help)")
                     .arg(stray)
                     .toStdString(),
                 err);
    // Stray arguments cost a message each but leave the code at 0. The command line is moved, as
    // it carries the files opened above.
    return {std::move(line), 0};
}
