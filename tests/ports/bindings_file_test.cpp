// The bindings' own settings file: what is stored comes back, and a file that
// cannot be used is ignored with one line, never taken half.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fakes/scoped_env.h"
#include "ports/bindings_file.h"

namespace {

// Saves PortBindings to an ini file in a temporary folder, loads them back, and then feeds the
// loader files it has to refuse. A usable file gives its bindings and an empty problem; a refused
// one gives empty bindings, and LoadBindingsOrWarn writes one line about it to the stream. One
// parametrized suite puts its nonsense after a good COM1 group, the other writes each text as the
// whole file. The last tests cover the size limit, an unreadable path, a save that fails and where
// the file belongs.
PortBindings SomeBindings() {
    // Index 0 is COM1, so COM1, COM3 and COM4 are bound here and COM2 stays empty. The fields are
    // USB id, serial and path.
    PortBindings bindings;
    bindings[0] = PortIdentity{"0403:6001", "A10K3P2Q", "/dev/ttyUSB0"};
    bindings[2] = PortIdentity{"", "", "/dev/ttyACM0"};
    bindings[3] = PortIdentity{"1a86:7523", "", "/dev/ttyUSB2"};
    return bindings;
}

class BindingsFile : public testing::Test {
protected:
    QString Path() const { return dir.filePath("zeltrik/ports.ini"); }
    // Returns void because ASSERT_TRUE needs that; the QFile closes on return, so the text is on
    // the disk before a test loads it.
    void Write(const QByteArray& text) const {
        QDir().mkpath(dir.filePath("zeltrik"));
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir;
};

TEST_F(BindingsFile, WhatIsSavedLoadsBackAndANewSaveReplacesIt) {
    // The zeltrik folder does not exist yet, so the save has to make it.
    ASSERT_TRUE(SaveBindings(Path(), SomeBindings()));
    const LoadedBindings loaded = LoadBindings(Path());
    EXPECT_EQ(loaded.bindings, SomeBindings());
    EXPECT_TRUE(loaded.problem.isEmpty());

    // Only COM2 is bound now: the comparison fails if COM1, COM3 or COM4 of the first save is
    // still in the file.
    PortBindings fewer;
    fewer[1] = PortIdentity{"", "", "/dev/ttyS7"};
    ASSERT_TRUE(SaveBindings(Path(), fewer));
    EXPECT_EQ(LoadBindings(Path()).bindings, fewer);
}

TEST_F(BindingsFile, IsAnIniFileWithAGroupAPort) {
    ASSERT_TRUE(SaveBindings(Path(), SomeBindings()));
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The match spans the whole group, so it also fixes the order of the keys: path, serial, usb.
    EXPECT_TRUE(text.contains("[COM1]\npath=/dev/ttyUSB0\nserial=A10K3P2Q\nusb=0403:6001\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("[COM2]"));
}

TEST_F(BindingsFile, NoFileIsNoBindingAndNoProblem) {
    const LoadedBindings loaded = LoadBindings(Path());
    EXPECT_EQ(loaded.bindings, PortBindings{});
    EXPECT_TRUE(loaded.problem.isEmpty());
}

struct NonsenseCase {
    const char* name;
    // A QByteArray, since some texts hold NUL bytes. Those cases give their length, as a plain
    // literal would be cut at the first NUL.
    QByteArray text;
};

class Nonsense : public BindingsFile, public testing::WithParamInterface<NonsenseCase> {};

TEST_P(Nonsense, IsIgnoredWholeWithOneLine) {
    // The group in front is good by itself, so empty bindings show that one bad entry costs the
    // whole file.
    Write(QByteArray("[COM1]\npath=/dev/ttyUSB0\n") + GetParam().text);
    std::ostringstream err;

    EXPECT_EQ(LoadBindingsOrWarn(Path(), err), PortBindings{});

    const std::string line = err.str();
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // line begins with the text.
    EXPECT_EQ(line.rfind("zeltrik: ignoring " + Path().toStdString(), 0), 0u) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

// SerialWithoutUsbId has a usable path and is refused all the same: a serial counts only along
// with a USB id.
INSTANTIATE_TEST_SUITE_P(Files, Nonsense,
                         testing::Values(NonsenseCase{"PortBeyondFour", "[COM5]\npath=/dev/ttyS4\n"},
                                         NonsenseCase{"NotAUsbId", "[COM2]\nusb=FTDI\n"},
                                         NonsenseCase{"UnknownKey", "[COM2]\ncolour=blue\n"},
                                         NonsenseCase{"RelativePath", "[COM2]\npath=ttyUSB0\n"},
                                         NonsenseCase{"SerialWithoutUsbId", "[COM2]\nserial=A1\npath=/dev/ttyS1\n"},
                                         NonsenseCase{"KeyOutsideAnyPort", "[General]\nport=3\n"},
                                         NonsenseCase{"Binary", QByteArray("\0\xff\xfe[[[=\x01\n", 9)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that are nonsense as a whole, or too big to be one.
class NonsenseFile : public BindingsFile, public testing::WithParamInterface<NonsenseCase> {};

TEST_P(NonsenseFile, IsIgnoredWholeWithOneLine) {
    Write(GetParam().text);
    std::ostringstream err;

    EXPECT_EQ(LoadBindingsOrWarn(Path(), err), PortBindings{});

    const std::string line = err.str();
    EXPECT_EQ(line.rfind("zeltrik: ignoring " + Path().toStdString() + " (", 0), 0u) << line;
    // The first line break must be the last character, which makes it one complete line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

// The length 24 takes in the NUL inside the path and the text after it. The oversized case is 23
// bytes of good binding, 65536 semicolons and a line break: 65560 bytes, 24 over the limit.
INSTANTIATE_TEST_SUITE_P(
    Files, NonsenseFile,
    testing::Values(NonsenseCase{"NestedKey", "[COM1]\npath=/dev/ttyUSB0\ncolour/x=blue\n"},
                    NonsenseCase{"NestedKeyAlone", "[COM2]\nx/path=/dev/ttyUSB0\n"},
                    NonsenseCase{"PlainText", "hello world"},
                    NonsenseCase{"PlainTextBetweenBindings",
                                 "[COM1]\npath=/dev/ttyS0\nhello world\n[COM2]\npath=/dev/ttyS1\n"},
                    NonsenseCase{"NulBytes", QByteArray(64, '\0')},
                    NonsenseCase{"NulInAValue", QByteArray("[COM1]\npath=/dev/tty\0S0\n", 24)},
                    NonsenseCase{"NotUtf8", "[COM1]\npath=/dev/tty\xff\xfe\n"},
                    NonsenseCase{"OverSixtyFourKiB", "[COM1]\npath=/dev/ttyS0\n" + QByteArray(64 * 1024, ';') + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BindingsFile, AFileOfSixtyFourKiBIsStillRead) {
    QByteArray text = "[COM1]\npath=/dev/ttyS0\n";
    // The binding takes 23 bytes and the last line break 1, so 65512 semicolons fill the file to
    // exactly 65536, the largest size still read.
    text += QByteArray(64 * 1024 - text.size() - 1, ';') + "\n";
    ASSERT_EQ(text.size(), 64 * 1024);
    Write(text);
    std::ostringstream err;
    PortBindings expected;
    expected[0] = PortIdentity{"", "", "/dev/ttyS0"};
    EXPECT_EQ(LoadBindingsOrWarn(Path(), err), expected);
    EXPECT_EQ(err.str(), "");
}

// A gigabyte is refused from its size: the start-up is not held while it is read.
TEST_F(BindingsFile, AHugeFileIsRefusedWithoutReadingIt) {
    Write("[COM1]\npath=/dev/ttyS0\n");
    ASSERT_TRUE(QFile::resize(Path(), qint64{1} << 30));  // sparse: no gigabyte on the disk
    QElapsedTimer took;
    took.start();
    const LoadedBindings loaded = LoadBindings(Path());
    EXPECT_LT(took.elapsed(), 200);
    EXPECT_EQ(loaded.bindings, PortBindings{});
    EXPECT_NE(loaded.problem.indexOf("64 KiB"), -1) << loaded.problem.toStdString();
}

TEST_F(BindingsFile, UnreadableFileIsIgnoredWithOneLine) {
    // Unlike a missing file, which is no problem, this path exists and cannot be opened as a file.
    QDir().mkpath(Path());  // a directory where the file should be
    std::ostringstream err;

    EXPECT_EQ(LoadBindingsOrWarn(Path(), err), PortBindings{});

    EXPECT_NE(err.str().find("cannot be read"), std::string::npos) << err.str();
}

TEST_F(BindingsFile, SaveWhereNoFileCanBeMadeFails) {
    // A plain file stands where both saves need a folder, which stops even root, whom permission
    // bits would not.
    Write("not a directory");
    EXPECT_FALSE(SaveBindings(Path() + "/ports.ini", SomeBindings()));
    EXPECT_FALSE(SaveBindings(Path() + "/zeltrik/ports.ini", SomeBindings()));
}

TEST(BindingsFilePath, IsInTheUsersConfigurationDirectory) {
    const ScopedEnv config("XDG_CONFIG_HOME", "/tmp/somewhere");
    EXPECT_EQ(BindingsFilePath(), "/tmp/somewhere/zeltrik/ports.ini");
}

}  // namespace
