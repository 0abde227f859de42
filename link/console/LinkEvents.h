#pragma once

#include <QString>
#include <QStringList>

namespace console {

// What the console makes of the link's calls on its view: the moments a
// person watching the window would act on.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    // A block came, as its text without line ends.
    virtual void blockReceived(const QString& text) = 0;
    // The adapter answered and is being configured.
    virtual void adapterAnswered() = 0;
    // The adapter was told to talk to this GPIB address.
    virtual void deviceAddressed(int address) = 0;
    // A search found more than one listener; the link addresses the first.
    virtual void devicesListed(const QStringList& addresses) = 0;
    // The adapter has no search command.
    virtual void searchUnavailable() = 0;
    // The instrument gave a positive firmware version.
    virtual void firmwareAccepted(const QString& version) = 0;
    // A read pass asks for this instrument address.
    virtual void passStarted(qint32 address) = 0;
    // The port could not be opened, in the system's words.
    virtual void portOpenFailed(const QString& reason) = 0;
    // The window would show this error box.
    virtual void failed(const QString& text) = 0;
};

} // namespace console
