// The options that only print work on a machine without any display; the
// panel ends at once there, with one line, before it makes any file.
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The two streams are kept apart, so a test can demand that one of them stays empty. A status of
// -1 stands for a crash or a run without an end, and matches neither 0 nor 2, the statuses the
// cases expect.
struct Printed {
    int status;
    QByteArray out;
    QByteArray err;
};

Printed RunWithoutDisplay(const QStringList& arguments, const QString& platform = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Done before a platform is put in below: afterwards, it would take out the very platform the
    // case asks for.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // No port bindings of the user's own.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent/zeltrik-test"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZELTRIK_PATH), arguments);
    // False also when the program could not be started. One that still runs after 10 s is killed
    // and then waited for, so that it has ended before the QProcess is destroyed.
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
        return {-1, {}, {}};
    }
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1, program.readAllStandardOutput(),
            program.readAllStandardError()};
}

struct NoDisplayCase {
    const char* name;
    QStringList arguments;
    int status;
    const char* outHas;  // nullptr: nothing on standard output
    const char* errHas;  // nullptr: nothing on standard error
};

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, AnswersAndEnds) {
    const NoDisplayCase& c = GetParam();
    const Printed printed = RunWithoutDisplay(c.arguments);
    EXPECT_EQ(printed.status, c.status) << printed.err.toStdString();
    // A nullptr is a demand too: --help must leave standard error empty, and --bogus standard
    // output, so a message on the wrong stream fails the case.
    if (c.outHas)
        EXPECT_TRUE(printed.out.contains(c.outHas)) << printed.out.toStdString();
    else
        EXPECT_TRUE(printed.out.isEmpty()) << printed.out.toStdString();
    if (c.errHas)
        EXPECT_TRUE(printed.err.contains(c.errHas)) << printed.err.toStdString();
    else
        EXPECT_TRUE(printed.err.isEmpty()) << printed.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Program, NoDisplay,
                         testing::Values(NoDisplayCase{"Help", {"--help"}, 0, "Usage: zeltrik [options]", nullptr},
                                         NoDisplayCase{"Version", {"--version"}, 0, "zeltrik ", nullptr},
                                         NoDisplayCase{"ListPorts", {"--list-ports"}, 0, "COM1  ", nullptr},
                                         NoDisplayCase{
                                             "UnknownOption", {"--bogus"}, 2, nullptr, "Unknown option 'bogus'"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PanelCase {
    const char* name;
    QString platform;  // empty: none asked for
};

// GoogleTest finds this by the argument's type, so it stays in the namespace of PanelCase; a
// failed case is then shown by its name, not as raw bytes.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.name; }

class NoDisplayPanel : public testing::TestWithParam<PanelCase> {};

TEST_P(NoDisplayPanel, EndsWithOneLineAndMakesNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("readings.csv"));
    const Printed printed = RunWithoutDisplay({QStringLiteral("--record"), record}, GetParam().platform);
    EXPECT_EQ(printed.status, 2) << printed.err.toStdString();
    EXPECT_TRUE(printed.out.isEmpty()) << printed.out.toStdString();
    EXPECT_TRUE(printed.err.startsWith("zeltrik: ")) << printed.err.toStdString();
    EXPECT_TRUE(printed.err.contains("xvfb-run")) << printed.err.toStdString();
    // Together with the check for a newline at the end this means exactly one finished line: two
    // lines without a last newline would also count 1 here.
    EXPECT_EQ(printed.err.count('\n'), 1) << printed.err.toStdString();
    EXPECT_TRUE(printed.err.endsWith('\n')) << printed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(record));
}

// X11 names xcb while DISPLAY is gone, so that platform is asked for with no display to reach;
// NoPlatform leaves the choice to the program.
INSTANTIATE_TEST_SUITE_P(Program, NoDisplayPanel,
                         testing::Values(PanelCase{"NoPlatform", {}}, PanelCase{"X11", QStringLiteral("xcb")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
