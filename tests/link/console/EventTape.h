/*
 * Turns each link event into a closure that makes the same call on whichever view it is given. An
 * override only packs its arguments and hands the closure to keep, which calls it on the live view
 * at once and then appends it to the list. playTo later runs the list against another view, so
 * both views get the same calls with the same arguments in the same order.
 */
#pragma once

#include "LinkEvents.h"

#include <QList>

#include <functional>

namespace consoletest {

// Passes the link's events on to a view and keeps them, so that the same
// session can be played again to another view.
class EventTape : public LinkEvents {
public:
    // The view is held by reference and not owned, so it must outlive the tape's recording.
    explicit EventTape(LinkEvents& view)
        : m_view(view) {}

    // Plays every event kept, in order, to `view`.
    void playTo(LinkEvents& view) const {
        // Leaves the list as it is and does not call the live view, so a tape can be played any
        // number of times.
        for (const auto& event : m_events)
            event(view);
    }

    void portOpened(const PortChoice& port) override {
        // The capture is by value, also for parameters that are references: the caller's object
        // may be gone by the time the tape is played. A new event with arguments must capture the
        // same way.
        keep([=](LinkEvents& v) { v.portOpened(port); });
    }
    void portClosed() override {
        keep([](LinkEvents& v) { v.portClosed(); });
    }
    void blockReceived(const QByteArray& block) override {
        keep([=](LinkEvents& v) { v.blockReceived(block); });
    }
    void adapterFound(const QByteArray& answer, qint32 gpibAddress,
                      const AdapterDialect& dialect) override {
        keep([=](LinkEvents& v) { v.adapterFound(answer, gpibAddress, dialect); });
    }
    void searchStarted() override {
        keep([](LinkEvents& v) { v.searchStarted(); });
    }
    void listingListeners() override {
        keep([](LinkEvents& v) { v.listingListeners(); });
    }
    void searchUnavailable() override {
        keep([](LinkEvents& v) { v.searchUnavailable(); });
    }
    void listenersFound(const QList<qint32>& addresses) override {
        keep([=](LinkEvents& v) { v.listenersFound(addresses); });
    }
    void deviceAddressed(qint32 address) override {
        keep([=](LinkEvents& v) { v.deviceAddressed(address); });
    }
    void identificationStarted() override {
        keep([](LinkEvents& v) { v.identificationStarted(); });
    }
    void versionReplied(const QByteArray& reply) override {
        keep([=](LinkEvents& v) { v.versionReplied(reply); });
    }
    void firmwareAccepted(const QByteArray& version) override {
        keep([=](LinkEvents& v) { v.firmwareAccepted(version); });
    }
    void passStarted(qint32 address) override {
        keep([=](LinkEvents& v) { v.passStarted(address); });
    }
    void valueStored(qint32 address, qint32 value) override {
        keep([=](LinkEvents& v) { v.valueStored(address, value); });
    }
    void adapterCatchingUp(qint32 address) override {
        keep([=](LinkEvents& v) { v.adapterCatchingUp(address); });
    }
    void valuesNotBytes(const QList<qint32>& addresses) override {
        keep([=](LinkEvents& v) { v.valuesNotBytes(addresses); });
    }
    void quickPassStarted(QuickPass pass, qsizetype addresses) override {
        keep([=](LinkEvents& v) { v.quickPassStarted(pass, addresses); });
    }
    void askedAgain(qint32 address) override {
        keep([=](LinkEvents& v) { v.askedAgain(address); });
    }
    void proofReported(const ProofReport& report) override {
        keep([=](LinkEvents& v) { v.proofReported(report); });
    }
    void readComplete(bool verified) override {
        keep([=](LinkEvents& v) { v.readComplete(verified); });
    }
    void failed(const LinkFailure& failure) override {
        keep([=](LinkEvents& v) { v.failed(failure); });
    }

private:
    // The live view is called first because the move that follows empties the closure into the
    // list.
    void keep(std::function<void(LinkEvents&)> event) {
        event(m_view);
        m_events.append(std::move(event));
    }

    LinkEvents& m_view;
    // Grows by one closure per event and is never cleared: one tape holds everything since it was
    // made.
    QList<std::function<void(LinkEvents&)>> m_events;
};

} // namespace consoletest
