// The Ports dialog shows each name's binding among the system's ports and
// hands back what the user picked; a binding that cannot be stored still holds.
#include <iostream>
#include <sstream>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "fakes/fake_toolkit.h"
#include "fakes/scoped_env.h"
#include "modules/module_loader.h"
#include "ports/bindings_file.h"
#include "ports/ports_dialog.h"

using namespace owl;

namespace {

// Builds a PortsDialog from given bindings and ports without showing it, moves its lists and
// compares Chosen() with the bindings expected. List(0) belongs to COM1, and entry 0 of a list is
// the default. RunPortsDialog is then called with its module out of reach, and ApplyBindings is
// checked for the bindings in force, the file and the message boxes that FakeToolkit records.
const SystemPort kSerial{"/dev/ttyS0", "", "", "", ""};
const SystemPort kAdapter{"/dev/ttyUSB1", "FT232R USB UART", "FTDI", "0403:6001", "A10K3P2Q"};

TEST(PortsDialog, EachListStartsAtItsBindingFoundUnderItsNewName) {
    PortBindings bindings;
    // Stored when the adapter was ttyUSB0; it is ttyUSB1 now and is found by its USB id and
    // serial.
    bindings[1] = PortIdentity{"0403:6001", "A10K3P2Q", "/dev/ttyUSB0"};
    const PortsDialog dialog(bindings, {kSerial, kAdapter});

    EXPECT_EQ(dialog.List(0)->currentIndex(), 0);
    EXPECT_EQ(dialog.List(0)->itemText(0), "Default (/dev/ttyS0)");
    EXPECT_EQ(dialog.List(1)->currentText(), "/dev/ttyUSB1  FT232R USB UART, FTDI, 0403:6001, serial A10K3P2Q");
    // The default and the two ports: a binding that was found adds no entry of its own.
    EXPECT_EQ(dialog.List(1)->count(), 3);
    PortBindings chosen;
    // What comes back has the adapter's present path, not the stored one.
    chosen[1] = IdentityOf(kAdapter);
    EXPECT_EQ(dialog.Chosen(), chosen);
}

TEST(PortsDialog, BindingToAPortNotThereIsKeptUnlessAnotherIsPicked) {
    PortBindings bindings;
    bindings[2] = PortIdentity{"0403:6015", "", "/dev/ttyUSB3"};
    const PortsDialog dialog(bindings, {kSerial});

    EXPECT_EQ(dialog.List(2)->currentText(), "0403:6015 (not listed now)");
    // The entry shows only the USB id, yet the stored path must come back with it.
    EXPECT_EQ(dialog.Chosen(), bindings);
}

TEST(PortsDialog, PickedPortsAndDefaultsAreWhatItHandsBack) {
    PortBindings bindings;
    bindings[0] = IdentityOf(kSerial);
    PortsDialog dialog(bindings, {kSerial, kAdapter});

    dialog.List(0)->setCurrentIndex(0);
    // Entry 0 is the default and entry 1 kSerial, so entry 2 is kAdapter.
    dialog.List(3)->setCurrentIndex(2);

    PortBindings chosen;
    chosen[3] = PortIdentity{"0403:6001", "A10K3P2Q", "/dev/ttyUSB1"};
    EXPECT_EQ(dialog.Chosen(), chosen);
}

TEST(PortsDialog, SaysWhenTheEnvironmentOverridesAPort) {
    // Set before the dialog is built, as the note is looked for without any further step.
    const ScopedEnv device("ZELTRIK_COM2", "/dev/pts/4");
    const PortsDialog dialog({}, {});

    bool noted = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        noted = noted || label->text() == "ZELTRIK_COM2 is set: COM2 opens /dev/pts/4";
    EXPECT_TRUE(noted);
}

// Should it open all the same, the dialog is closed at once rather than left waiting.
TEST(PortsDialogWithoutItsModule, TellsWhyAndOpensNothing) {
    FakeToolkit tk;
    const QTemporaryDir empty;
    SetModuleFolders({empty.path()});
    bool opened = false;
    // The timer fires only in a running event loop, which here would be that of the dialog itself.
    QTimer::singleShot(0, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = true;
            dialog->close();
        }
    });
    std::ostringstream said;
    std::streambuf* const cerr = std::cerr.rdbuf(said.rdbuf());
    RunPortsDialog(nullptr);
    // Put back before the checks, and before the string stream goes: cerr would otherwise write to
    // a buffer that no longer exists.
    std::cerr.rdbuf(cerr);

    EXPECT_FALSE(opened);
    const std::string why =
        "the serial ports cannot be listed: zeltrik-ports.so is in none of " + empty.path().toStdString();
    EXPECT_EQ(said.str(), "zeltrik: " + why + "\n");
    ASSERT_EQ(tk.boxes.size(), 1u);
    EXPECT_EQ(tk.boxes[0].text, "The Ports dialog cannot be opened: " + why + ".");
    EXPECT_EQ(tk.boxes[0].style, MB_ICONEXCLAMATION);
}

class ApplyBindingsTest : public testing::Test {
protected:
    // The bindings in force outlive a test, so they are cleared for the next one.
    ~ApplyBindingsTest() override { SetBindingsInForce({}); }
    FakeToolkit tk;
    QTemporaryDir dir;
};

TEST_F(ApplyBindingsTest, KeepsAndStoresThem) {
    PortBindings bindings;
    bindings[1] = IdentityOf(kAdapter);

    ApplyBindings(bindings, dir.filePath("ports.ini"));

    EXPECT_EQ(BindingsInForce(), bindings);
    EXPECT_EQ(LoadBindings(dir.filePath("ports.ini")).bindings, bindings);
    EXPECT_TRUE(tk.boxes.empty());
}

TEST_F(ApplyBindingsTest, ThatCannotBeStoredSaysSoAndStillHoldForThisRun) {
    // An empty file takes the name of the folder that the save needs, so the save must fail.
    QFile blocker(dir.filePath("zeltrik"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PortBindings bindings;
    bindings[1] = IdentityOf(kAdapter);

    ApplyBindings(bindings, dir.filePath("zeltrik/ports.ini"));

    EXPECT_EQ(BindingsInForce(), bindings);
    ASSERT_EQ(tk.boxes.size(), 1u);
    EXPECT_NE(tk.boxes[0].text.find("could not be saved"), std::string::npos) << tk.boxes[0].text;
    EXPECT_EQ(tk.boxes[0].style, MB_ICONEXCLAMATION);
}

}  // namespace
