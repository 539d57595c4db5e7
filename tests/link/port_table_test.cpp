// Which device a port opens: the environment over a binding over the default,
// and a binding by USB identity found under whatever name the device has now.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fakes/scoped_env.h"
#include "link/port_table.h"

namespace {

// Shares USB id and serial number with kAdapterBinding but not the path, so a match between the
// two can only come from the USB identity.
const SystemPort kAdapter{"/dev/ttyUSB1", "FT232R USB UART", "FTDI", "0403:6001", "A10K3P2Q"};
const PortIdentity kAdapterBinding{"0403:6001", "A10K3P2Q", "/dev/ttyUSB0"};  // stored when it was ttyUSB0
// With no USB id this binding names its device by path alone, and the path is taken even though
// the list given to ChoosePort lacks it.
const PortIdentity kPathBinding{"", "", "/dev/ttyACM3"};

struct PrecedenceCase {
    const char* name;
    const char* environment;  // nullptr: unset
    std::optional<PortIdentity> binding;
    QString path;
    PortSource source;
};

class Precedence : public testing::TestWithParam<PrecedenceCase> {};

TEST_P(Precedence, ChoosesTheDeviceAndSaysWhy) {
    const PrecedenceCase& c = GetParam();
    // The optional keeps the variable set until the test body ends. Only a null pointer skips it:
    // the row with "" still sets the variable, to an empty value.
    std::optional<ScopedEnv> device;
    if (c.environment) device.emplace("ZELTRIK_COM2", c.environment);
    PortBindings bindings;
    // Ports count from 0 and the variables from 1, so index 1 goes with ZELTRIK_COM2.
    bindings[1] = c.binding;

    const PortChoice choice = ChoosePort(1, bindings, {kAdapter});

    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.source, c.source);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, Precedence,
    testing::Values(
        PrecedenceCase{"Default", nullptr, std::nullopt, "/dev/ttyS1", PortSource::Default},
        PrecedenceCase{"PathBinding", nullptr, kPathBinding, "/dev/ttyACM3", PortSource::Binding},
        PrecedenceCase{"UsbBindingUnderItsNewName", nullptr, kAdapterBinding, "/dev/ttyUSB1", PortSource::Binding},
        PrecedenceCase{"EnvironmentOverBinding", "/dev/pts/7", kAdapterBinding, "/dev/pts/7", PortSource::Environment},
        PrecedenceCase{"EnvironmentOverDefault", "/dev/pts/7", std::nullopt, "/dev/pts/7", PortSource::Environment},
        PrecedenceCase{"EmptyEnvironmentCountsAsUnset", "", kPathBinding, "/dev/ttyACM3", PortSource::Binding}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortTable, BindingOnlyBindsItsOwnPort) {
    PortBindings bindings;
    bindings[1] = kPathBinding;
    // Port 0 has no binding of its own and falls to /dev/ttyS0. The empty list shows that a
    // default is not looked up among the listed devices.
    EXPECT_EQ(ChoosePort(0, bindings, {}).path, "/dev/ttyS0");
    EXPECT_EQ(ChoosePort(3, bindings, {}).source, PortSource::Default);
}

TEST(PortTable, BoundAdapterThatIsNotThereNamesNoDevice) {
    PortBindings bindings;
    bindings[1] = kAdapterBinding;
    // Has the bound path and USB id, but serial number B99 instead of A10K3P2Q. Opening it by path
    // would reach a different adapter.
    const SystemPort otherSerial{"/dev/ttyUSB0", "", "", "0403:6001", "B99"};

    const PortChoice choice = ChoosePort(1, bindings, {otherSerial});

    EXPECT_EQ(choice.path, "");
    // The binding still decides when its adapter is absent: the path is empty, with no fall back
    // to the default /dev/ttyS1.
    EXPECT_EQ(choice.source, PortSource::Binding);
}

TEST(PortTable, TwinAdaptersWithoutSerialNumbersKeepTheOldPathWhileItIsThere) {
    const SystemPort first{"/dev/ttyUSB0", "", "", "1a86:7523", ""};
    const SystemPort second{"/dev/ttyUSB1", "", "", "1a86:7523", ""};
    // Both twins match 1a86:7523, so the stored path decides: ttyUSB1 is listed and wins over the
    // earlier entry. ttyUSB5 is not listed, so the answer is ttyUSB0, the first match.
    EXPECT_EQ(BoundPath({"1a86:7523", "", "/dev/ttyUSB1"}, {first, second}), "/dev/ttyUSB1");
    EXPECT_EQ(BoundPath({"1a86:7523", "", "/dev/ttyUSB5"}, {first, second}), "/dev/ttyUSB0");
}

TEST(PortTable, IdentityIsTheUsbIdWhereThereIsOneElseThePath) {
    EXPECT_EQ(IdentityOf(kAdapter), (PortIdentity{"0403:6001", "A10K3P2Q", "/dev/ttyUSB1"}));
    EXPECT_EQ(IdentityOf({"/dev/ttyS0", "", "", "", ""}), (PortIdentity{"", "", "/dev/ttyS0"}));
}

}  // namespace
