#pragma once

#include "LinkEvents.h"
#include "WindowSurface.h"

// The window's words for what happens on the link: a log line for each step,
// the echo of every received block, and the boxes. The window and the tests'
// recording view show the link through this one translation.
class WindowText : public LinkEvents {
public:
    explicit WindowText(WindowSurface& surface)
        : m_surface(surface) {}

    void portOpened(const PortChoice& port) override;
    void portClosed() override;
    void blockReceived(const QByteArray& block) override;
    void adapterFound(const QByteArray& answer, qint32 gpibAddress,
                      const AdapterDialect& dialect) override;
    void searchStarted() override;
    void listingListeners() override;
    void searchUnavailable() override;
    void listenersFound(const QList<qint32>& addresses) override;
    void deviceAddressed(qint32 address) override;
    void identificationStarted() override;
    void versionReplied(const QByteArray& reply) override;
    void firmwareAccepted(const QByteArray& version) override;
    void passStarted(qint32 address) override;
    void valueStored(qint32 address, qint32 value) override;
    void adapterCatchingUp(qint32 address) override;
    void valuesNotBytes(const QList<qint32>& addresses) override;
    void quickPassStarted(QuickPass pass, qsizetype addresses) override;
    void askedAgain(qint32 address) override;
    void proofReported(const ProofReport& report) override;
    void readComplete(bool verified) override;
    void failed(const LinkFailure& failure) override;

private:
    WindowSurface& m_surface;
};
