#include "PortBoxSelection.h"

#include <algorithm>
#include <iterator>

namespace ports {

namespace {

struct UsbId {
    quint16 vendorId;
    quint16 productId;
};

constexpr UsbId kSerialBridges[] = {
    {0x1A86, 0x7523}, // CH340
    {0x1A86, 0x5523}, // CH341
    {0x0403, 0x6001}, // FTDI FT232R
    {0x0403, 0x6014}, // FTDI FT232H
    {0x0403, 0x6015}, // FTDI FT-X
    {0x10C4, 0xEA60}, // Silicon Labs CP210x
    {0x10C4, 0xEA70}, // Silicon Labs CP2105
};

// Arduino LLC and Arduino SRL: any of their boards.
constexpr quint16 kArduinoVendorIds[] = {0x2341, 0x2A03};

// A Prologix GPIB-USB controller's FTDI chip carries its maker's name and a
// serial number starting "PX"; Windows shows only the FTDI driver's name, so
// there the serial number is what tells it apart.
const QString kPrologixName = QStringLiteral("Prologix");
const QString kPrologixSerialPrefix = QStringLiteral("PX");

bool namesAnArduino(const PortEntry& entry) {
    return entry.displayText.contains(u"Arduino", Qt::CaseSensitive);
}

bool namesAPrologix(const PortEntry& entry) {
    return entry.displayText.contains(kPrologixName, Qt::CaseInsensitive) ||
           entry.serialNumber.startsWith(kPrologixSerialPrefix, Qt::CaseSensitive);
}

bool isOnAKnownBridge(const PortEntry& entry) {
    if (!entry.vendorId) {
        return false;
    }
    const quint16 vendor = *entry.vendorId;
    if (std::find(std::begin(kArduinoVendorIds), std::end(kArduinoVendorIds), vendor) !=
        std::end(kArduinoVendorIds)) {
        return true;
    }
    return entry.productId &&
           std::any_of(std::begin(kSerialBridges), std::end(kSerialBridges), [&](const UsbId& id) {
               return id.vendorId == vendor && id.productId == *entry.productId;
           });
}

using Preference = bool (*)(const PortEntry&);

// Best first: the board the AR488 sketch runs on, a Prologix controller, then
// the USB-serial chips that Arduino clones and other adapters are built on.
constexpr Preference kPreferences[] = {namesAnArduino, namesAPrologix, isOnAKnownBridge};

} // namespace

PortBoxSelection choosePortBoxSelection(const QList<PortEntry>& entries) {
    if (entries.isEmpty()) {
        return {};
    }
    // A recognised adapter is as likely the one to open as an Arduino, so it
    // gets the same ready Open; the last entry is only a guess and leaves Open
    // as it was.
    for (const Preference prefers : kPreferences) {
        const auto found = std::find_if(entries.cbegin(), entries.cend(), prefers);
        if (found != entries.cend()) {
            return {static_cast<int>(found - entries.cbegin()), true};
        }
    }
    return {static_cast<int>(entries.size()) - 1, false};
}

} // namespace ports
