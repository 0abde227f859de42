#pragma once

#include "LinkEvents.h"

#include <string>
#include <vector>

// What a read tells its view, in order, in short words a test can compare:
// "pass 61440", "stored 61440 17", "catching up 61440", "asked again 61440".
// Anything else the view is told is kept by its name, so that a read that
// tells more than its own events shows.
class ReadEventLog : public LinkEvents {
public:
    const std::vector<std::string>& entries() const { return m_entries; }

    void passStarted(qint32 address) override { keep("pass " + std::to_string(address)); }
    void valueStored(qint32 address, qint32 value) override {
        keep("stored " + std::to_string(address) + " " + std::to_string(value));
    }
    void adapterCatchingUp(qint32 address) override {
        keep("catching up " + std::to_string(address));
    }
    void askedAgain(qint32 address) override { keep("asked again " + std::to_string(address)); }

    void portOpened(const PortChoice&) override { keep("portOpened"); }
    void portClosed() override { keep("portClosed"); }
    void blockReceived(const QByteArray&) override { keep("blockReceived"); }
    void adapterFound(const QByteArray&, qint32, const AdapterDialect&) override {
        keep("adapterFound");
    }
    void searchStarted() override { keep("searchStarted"); }
    void listingListeners() override { keep("listingListeners"); }
    void searchUnavailable() override { keep("searchUnavailable"); }
    void listenersFound(const QList<qint32>&) override { keep("listenersFound"); }
    void deviceAddressed(qint32) override { keep("deviceAddressed"); }
    void identificationStarted() override { keep("identificationStarted"); }
    void versionReplied(const QByteArray&) override { keep("versionReplied"); }
    void firmwareAccepted(const QByteArray&) override { keep("firmwareAccepted"); }
    void valuesNotBytes(const QList<qint32>&) override { keep("valuesNotBytes"); }
    void quickPassStarted(QuickPass, qsizetype) override { keep("quickPassStarted"); }
    void proofReported(const ProofReport&) override { keep("proofReported"); }
    void readComplete(bool) override { keep("readComplete"); }
    void failed(const LinkFailure&) override { keep("failed"); }

private:
    void keep(std::string entry) { m_entries.push_back(std::move(entry)); }

    std::vector<std::string> m_entries;
};
