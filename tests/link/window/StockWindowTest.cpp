// The real window with the stock AR488 firmware on the simulator's
// pseudo-terminal: the search through "++fndl all", and the address typed by
// hand for firmware that cannot search.
#include "FaultWindow.h"
#include "TestWaits.h"

#include <QComboBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using guitest::kFaultPatience;
using guitest::waitUntil;
using namespace std::chrono_literals;

// A read of this many addresses takes a few seconds.
constexpr int kAddressesToRead = 12;
// Often enough to catch the read at the address the test waits for.
constexpr std::chrono::milliseconds kScriptStep{10};

sim::SimConfig stock(sim::AdapterFirmware firmware) {
    sim::SimConfig config;
    config.adapterFirmware = firmware;
    config.secondRead = sim::SecondRead::Once;
    return config;
}

class StockWindow : public guitest::FaultWindow {
protected:
    QComboBox* devices() const { return find<QComboBox>("cbDevices"); }
};

TEST_F(StockWindow, firmware053ListsTheBusAndReadsTheInstrumentsBytes) {
    startAdapter(stock(sim::AdapterFirmware::Stock053));
    openToAdapterReady();
    searchAndIdentify();
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Listing GPIB listeners...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Set addr. GPIB to 6")));
    EXPECT_EQ(devices()->currentText(), QStringLiteral("6"));

    // The window closes after a few addresses: the read stops there.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (addressesRead() >= kAddressesToRead)
            window->close();
    });
    closer.start(kScriptStep);
    click("btnRead");
    const int read = addressesRead();
    EXPECT_GE(read, kAddressesToRead);
    expectImageRead(read);
}

TEST_F(StockWindow, twoListenersAreOfferedInGpibDevices) {
    sim::SimConfig config = stock(sim::AdapterFirmware::Stock053);
    config.otherListeners = {12};
    startAdapter(config);
    openToAdapterReady();
    searchAndIdentify();
    ASSERT_EQ(devices()->count(), 2);
    EXPECT_EQ(devices()->itemText(0), QStringLiteral("6"));
    EXPECT_EQ(devices()->itemText(1), QStringLiteral("12"));
    EXPECT_EQ(devices()->currentText(), QStringLiteral("6"));
}

TEST_F(StockWindow, firmware051TakesTheAddressTypedIntoGpibDevices) {
    startAdapter(stock(sim::AdapterFirmware::Stock051));
    openToAdapterReady();
    click("btnSearchGPIB");
    ASSERT_TRUE(waitUntil(
        [&] { return logLines().last().startsWith(QStringLiteral("This adapter cannot search")); },
        kFaultPatience));

    identifyAtTypedAddress(QStringLiteral("6"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Set addr. GPIB to 6")));
    EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(StockWindow, typingAnAddressWithoutASearchEnablesTheIdentification) {
    startAdapter(stock(sim::AdapterFirmware::Stock053));
    openToAdapterReady();
    ASSERT_FALSE(find("btnIs2955")->isEnabled());
    identifyAtTypedAddress(QStringLiteral("6"));
}

} // namespace
