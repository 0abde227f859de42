#include "ReadSequencer.h"

#include "AddressText.h"

namespace console {

namespace {

// Enough to hold the adapter's version line many times over.
constexpr qsizetype kMaxAdapterAnswer = 256;
const QString kAdapterName = QStringLiteral("AR488 GPIB");

constexpr int kMostPassesWithoutValue =
    static_cast<int>(ReadSequencer::kGiveUpWithoutValue / ReadProgress::kPassTime);

// The link's error boxes and the exit status each one means.
struct BoxExit {
    QString textStart;
    ExitCode code;
};
const BoxExit kBoxExits[] = {
    {QStringLiteral("Could not connect to serial port."), ExitCode::PortNotOpened},
    {QStringLiteral("Could not connect with AR488."), ExitCode::NoAdapter},
    {QStringLiteral("Could not find GPIB devices"), ExitCode::NoGpibDevice},
    {QStringLiteral("Could not find 2955 device"), ExitCode::NotA2955},
};

ExitCode exitCodeForBox(const QString& text) {
    for (const BoxExit& box : kBoxExits) {
        if (text.startsWith(box.textStart))
            return box.code;
    }
    return ExitCode::ReadFailed;
}

QString valuesText(const QList<qint32>& values) {
    QStringList texts;
    for (qint32 value : values)
        texts.append(QString::number(value));
    return texts.join(QStringLiteral(", "));
}

} // namespace

ReadSequencer::ReadSequencer(InstrumentLink& link, SequencerHost& host, ConsoleText& text,
                             const ReadOptions& options, ImageHandler onImage)
    : m_link(link)
    , m_host(host)
    , m_text(text)
    , m_options(options)
    , m_onImage(std::move(onImage)) {}

void ReadSequencer::interrupt() {
    if (m_finished)
        return;
    m_interrupted = true;
    m_link.requestClose();
    advance();
}

void ReadSequencer::advance() {
    if (m_finished || m_stepPosted || m_link.busy())
        return;
    if (m_interrupted && !m_outcome) {
        m_text.note(QStringLiteral("Interrupted."));
        m_outcome = ExitCode::Interrupted;
    }
    if (m_outcome) {
        m_finished = true;
        m_host.finish(*m_outcome);
        return;
    }
    const LinkState state = m_link.variables().linkState;
    switch (m_stage) {
    case Stage::Start:
        post(&ReadSequencer::openStep);
        return;
    case Stage::Opening:
        if (state == AdapterReady)
            post(m_options.gpibAddress ? &ReadSequencer::identifyStep : &ReadSequencer::searchStep);
        return;
    case Stage::Searching:
        if (state == AdapterReady && m_deviceAddressed)
            post(&ReadSequencer::identifyStep);
        return;
    case Stage::Identifying:
        if (state == InstrumentReady)
            post(&ReadSequencer::readStep);
        return;
    case Stage::Verifying:
        post(&ReadSequencer::readAgainStep);
        return;
    case Stage::Reading:
        return;
    }
}

void ReadSequencer::post(Step step) {
    m_stepPosted = true;
    m_host.post([this, step] {
        m_stepPosted = false;
        // Posted events are dispatched inside a pausing handler too: the
        // click waits until that handler has returned and advances again.
        if (m_finished || m_link.busy())
            return;
        if (!m_interrupted && !m_outcome)
            (this->*step)();
        advance();
    });
}

void ReadSequencer::openStep() {
    m_stage = Stage::Opening;
    m_link.btnOpenClick();
}

void ReadSequencer::searchStep() {
    m_stage = Stage::Searching;
    m_link.btnSearchGPIBClick();
}

void ReadSequencer::identifyStep() {
    m_stage = Stage::Identifying;
    m_link.btnIs2955Click();
}

void ReadSequencer::readStep() {
    m_stage = Stage::Reading;
    m_progress.start(QStringLiteral("Reading"), image::kImageSize);
    m_link.btnReadClick();
    if (m_interrupted || !m_link.imageComplete()) {
        readStopped();
        return;
    }
    m_progress.finish();
    if (!m_options.verifyTwice) {
        m_outcome = m_onImage(m_link.eepromImage());
        return;
    }
    m_agreement = std::make_unique<ReadAgreement>(m_link.eepromImage());
    m_readsDone = 1;
    m_stage = Stage::Verifying;
}

void ReadSequencer::readAgainStep() {
    const QList<qint32> addresses = m_agreement->unsettled();
    if (addresses.isEmpty()) {
        reportAgreement();
        m_outcome = m_onImage(m_agreement->image());
        return;
    }
    if (m_readsDone >= kMostReadsOfAnAddress) {
        QStringList lines;
        for (qint32 address : addresses)
            lines.append(QStringLiteral("%1 never gave the same value twice in %2 reads: %3")
                             .arg(addressText(address))
                             .arg(m_readsDone)
                             .arg(valuesText(m_agreement->valuesOf(address))));
        fail(ExitCode::ReadsDisagree, lines.join(QLatin1Char('\n')));
        return;
    }
    if (m_readsDone == 1) {
        m_progress.start(QStringLiteral("Verifying"), addresses.size());
    } else {
        m_text.note(QStringLiteral("%1 of the addresses gave different values: reading them again.")
                        .arg(addresses.size()));
        m_progress.start(QStringLiteral("Reading again"), addresses.size());
    }
    const std::optional<image::EepromImage> values = m_link.readAgain(addresses);
    if (m_interrupted || !values) {
        readStopped();
        return;
    }
    m_progress.finish();
    m_agreement->addRead(addresses, *values);
    ++m_readsDone;
}

void ReadSequencer::reportAgreement() {
    int readMore = 0;
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address) {
        const QList<qint32>& values = m_agreement->valuesOf(address);
        if (values.size() <= 2)
            continue;
        ++readMore;
        m_text.note(QStringLiteral("%1 read %2: %3 kept")
                        .arg(addressText(address), valuesText(values))
                        .arg(values.last()));
    }
    m_text.note(QStringLiteral("Verified: every address gave the same value twice "
                               "(%1 read more than twice).")
                    .arg(readMore));
}

void ReadSequencer::readStopped() {
    // An interrupted read ends as interrupted, whatever else happened.
    if (m_interrupted)
        return;
    const QString address = addressText(m_link.variables().readAddress);
    if (m_gaveUp)
        fail(ExitCode::ReadFailed,
             QStringLiteral("No value came for address %1 in %2: the instrument stopped answering.")
                 .arg(address, durationText(kGiveUpWithoutValue)));
    else
        fail(ExitCode::ReadFailed,
             QStringLiteral("The read stopped at address %1 before its end.").arg(address));
}

void ReadSequencer::fail(ExitCode code, const QString& message) {
    if (m_outcome)
        return;
    m_text.note(message);
    m_outcome = code;
}

void ReadSequencer::blockReceived(const QString& text) {
    if (m_stage != Stage::Opening)
        return;
    m_adapterAnswer += text;
    if (m_adapterAnswer.size() > kMaxAdapterAnswer)
        m_adapterAnswer.remove(0, m_adapterAnswer.size() - kMaxAdapterAnswer);
}

void ReadSequencer::adapterAnswered() {
    const qsizetype name = m_adapterAnswer.indexOf(kAdapterName);
    m_text.note(QStringLiteral("Adapter: ") + m_adapterAnswer.mid(name).trimmed());
    m_adapterAnswer.clear();
}

void ReadSequencer::deviceAddressed(int address) {
    m_deviceAddressed = true;
    m_text.note(QStringLiteral("GPIB address: %1").arg(address));
}

void ReadSequencer::devicesListed(const QStringList& addresses) {
    m_text.note(QStringLiteral("GPIB devices found: %1; the first is used (--address N picks "
                               "another).")
                    .arg(addresses.join(QStringLiteral(", "))));
}

void ReadSequencer::searchUnavailable() {
    fail(ExitCode::NoGpibDevice,
         QStringLiteral("This adapter cannot search the GPIB bus: give the instrument's GPIB "
                        "address with --address N (1 to 30)."));
}

void ReadSequencer::firmwareAccepted(const QString& version) {
    m_text.note(QStringLiteral("Firmware version: ") + version);
}

void ReadSequencer::passStarted(qint32 address) {
    m_progress.passStarted(address);
    if (!m_gaveUp && m_progress.passesOnCurrentAddress() > kMostPassesWithoutValue) {
        m_gaveUp = true;
        m_link.requestClose();
    }
}

void ReadSequencer::portOpenFailed(const QString& reason) {
    m_openFailure = reason;
}

void ReadSequencer::failed(const QString& text) {
    QString message = text;
    if (!m_openFailure.isEmpty())
        message += QLatin1Char('\n') + m_openFailure;
    fail(exitCodeForBox(text), message);
}

} // namespace console
