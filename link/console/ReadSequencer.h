#pragma once

#include "ConsoleText.h"
#include "EepromImage.h"
#include "ExitCode.h"
#include "InstrumentLink.h"
#include "LinkEvents.h"
#include "ReadProgress.h"
#include "SequencerHost.h"
#include "VerifyingRead.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace console {

// Given the first read, the addresses that must give the same value again
// before the image is handed over.
using AddressesToConfirm = std::function<QList<qint32>(const image::EepromImage&)>;

struct ReadOptions {
    // Read the image a second time, and again where reads differ.
    bool verifyTwice = false;
    // Skip the search and talk to this GPIB address.
    std::optional<int> gpibAddress;
    // After a quick read: the addresses to read again, until each is proven
    // (a paced read with verifyTwice proves every address); none when not set.
    AddressesToConfirm confirm;
    // The quick read, verified by the link itself.
    bool quick = false;
    // Instead of reading: probe the bench and tell what was found.
    bool probe = false;
};

// What a command does with the image read; its exit status.
using ImageHandler = std::function<ExitCode(const image::EepromImage&)>;

// Drives the link the way a person drives the window: Open, Search...,
// "Marconi 2955 ?", Read EEPROM, each clicked once the link shows the step
// before has ended, then hands the image over. Each click is posted to the
// event loop and made only while no link handler runs, since the handlers
// pause inside and would otherwise nest. Knows no clock and no widget.
class ReadSequencer : public LinkEvents, private verification::VerificationObserver {
public:
    ReadSequencer(InstrumentLink& link, SequencerHost& host, ConsoleText& text,
                  const ReadOptions& options, ImageHandler onImage);

    void start() { advance(); }
    // A link handler has returned: the link may have moved on.
    void handlerReturned() { advance(); }
    // Ctrl+C: a read stops after the address under way; nothing is handed over.
    void interrupt();

    // What the console makes of the link's events: the moments a person
    // watching the window would act on.
    void portOpened(const PortChoice&) override {}
    void portClosed() override {}
    void blockReceived(const QByteArray&) override {}
    void adapterFound(const QByteArray& answer, qint32 gpibAddress,
                      const AdapterDialect& dialect) override;
    void searchStarted() override {}
    void listingListeners() override {}
    void searchUnavailable() override;
    void listenersFound(const QList<qint32>& addresses) override;
    void deviceAddressed(qint32 address) override;
    void identificationStarted() override {}
    void versionReplied(const QByteArray&) override {}
    void firmwareAccepted(const QByteArray& version) override;
    void passStarted(qint32 address) override;
    void valueStored(qint32 address, qint32 value) override;
    void adapterCatchingUp(qint32 address) override;
    // The command says so with the files it writes.
    void valuesNotBytes(const QList<qint32>&) override {}
    void quickPassStarted(QuickPass pass, qsizetype addresses) override;
    void askedAgain(qint32) override;
    void proofReported(const ProofReport& report) override;
    void readComplete(bool) override {}
    void failed(const LinkFailure& failure) override;

private:
    enum class Stage { Start, Opening, Searching, Identifying, Reading, Verifying };
    using Step = void (ReadSequencer::*)();

    void advance();
    void post(Step step);
    void openStep();
    void searchStep();
    void identifyStep();
    void readStep();
    void probeStep();
    void verifyStep();
    // probe: the adapter as the link knows it.
    void tellAdapter();
    void checkingReplies(const QList<qint32>& passes) override;
    void readingAgain(int read, const verification::ReadPlan& plan) override;
    void readStopped();
    void reportAgreement(const verification::VerificationOutcome& outcome);
    void fail(ExitCode code, const QString& message);

    InstrumentLink& m_link;
    SequencerHost& m_host;
    ConsoleText& m_text;
    ReadOptions m_options;
    ImageHandler m_onImage;
    ReadProgress m_progress{m_text};

    Stage m_stage = Stage::Start;
    bool m_stepPosted = false;
    bool m_finished = false;
    std::optional<ExitCode> m_outcome;
    bool m_interrupted = false;

    bool m_deviceAddressed = false;
    // The devices a search found.
    QList<qint32> m_listeners;
    std::unique_ptr<verification::VerifyingRead> m_verification;
    // A read of the verification shows its progress (the check of the
    // replies does not).
    bool m_checkingReplies = false;
    bool m_progressShown = false;
};

} // namespace console
