// The options that only print work on a machine without any display.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct Printed {
    int status;
    QByteArray out;
    QByteArray err;
};

Printed RunWithoutDisplay(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    // No port bindings of the user's own.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent/zeltrik-test"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ZELTRIK_PATH), arguments);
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
    if (c.outHas) EXPECT_TRUE(printed.out.contains(c.outHas)) << printed.out.toStdString();
    else EXPECT_TRUE(printed.out.isEmpty()) << printed.out.toStdString();
    if (c.errHas) EXPECT_TRUE(printed.err.contains(c.errHas)) << printed.err.toStdString();
    else EXPECT_TRUE(printed.err.isEmpty()) << printed.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Program, NoDisplay,
    testing::Values(NoDisplayCase{"Help", {"--help"}, 0, "Usage: zeltrik [options]", nullptr},
                    NoDisplayCase{"Version", {"--version"}, 0, "zeltrik ", nullptr},
                    NoDisplayCase{"ListPorts", {"--list-ports"}, 0, "COM1  ", nullptr},
                    NoDisplayCase{"UnknownOption", {"--bogus"}, 2, nullptr, "Unknown option 'bogus'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
