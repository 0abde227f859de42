// Reading the EEPROM: the paced read, the quick read and the reads again of
// a verification, each handed to a read loop with its pacing.
#include "InstrumentLink.h"

#include "AddressText.h"
#include "PacedPass.h"
#include "QuickAsk.h"
#include "QuickRead.h"
#include "ReadLoop.h"
#include "ValueReply.h"
#include "VerifyingRead.h"

void InstrumentLink::btnReadClick() {
    HandlerScope scope(*this);
    if (m_vars.linkState != LinkState::InstrumentReady || !m_vars.deviceReady)
        return;
    // The box may have been changed while a read that stopped was under way.
    if (!boxNamesTheInstrument())
        return;
    m_vars.linkState = LinkState::ReadingEeprom;
    m_document.startRead();
    for (LinkButton button :
         {LinkButton::Open, LinkButton::Read, LinkButton::Is2955, LinkButton::SearchGpib,
          LinkButton::SaveBin, LinkButton::SaveHex, LinkButton::SaveCsv})
        m_controls->setButtonEnabled(button, false);
    m_controls->setProgress(0);

    const ReadChoice choice = m_controls->readChoice();
    const bool quick = choice == ReadChoice::Quick;
    QuickRead::Result read;
    if (quick) {
        read = QuickRead(*this).run(m_document.values());
        if (read.image)
            m_document.values() = *read.image;
    } else {
        PacedPass passes(*this, choice == ReadChoice::PacedWholeValues
                                    ? PacedPass::Rule::WholeValue
                                    : PacedPass::Rule::LastValue);
        ReadLoop loop(*this, passes, m_document.values());
        read.outcome = loop.run(verification::VerifyingRead::everyAddress());
        if (read.outcome == ReadLoop::Outcome::Refused)
            read.notVerified = loop.refusal();
    }
    const bool complete = read.outcome == ReadLoop::Outcome::Complete &&
                          read.notVerified.isEmpty() && (!quick || read.image.has_value());
    if (complete) {
        m_document.completeRead();
        const QList<qint32> notBytes = image::nonByteAddresses(m_document.values());
        if (!notBytes.isEmpty())
            m_events->valuesNotBytes(notBytes);
        m_events->readComplete(quick);
        m_controls->setProgress(0);
        for (LinkButton button : {LinkButton::Open, LinkButton::Read, LinkButton::SaveBin,
                                  LinkButton::SaveCsv, LinkButton::SaveHex})
            m_controls->setButtonEnabled(button, true);
        m_vars.linkState = LinkState::Idle;
    } else if (m_closeRequested) {
        // The window is closing: leave the adapter alone and save nothing.
        m_cpDrv.Disconnect();
    } else if (read.outcome == ReadLoop::Outcome::Stalled || !read.notVerified.isEmpty()) {
        // The instrument is still the one identified: a new read may be tried
        // once it answers again, or the port closed. Nothing read is kept.
        m_vars.linkState = LinkState::InstrumentReady;
        for (LinkButton button : {LinkButton::Open, LinkButton::Read})
            m_controls->setButtonEnabled(button, true);
        if (read.outcome == ReadLoop::Outcome::Stalled) {
            readStalled();
        } else {
            // Nothing of a read that could not be verified stands.
            m_controls->setProgress(0);
            m_events->failed({LinkFailure::Kind::NotVerified, read.notVerified, {}, {}, false});
        }
        boxNamesTheInstrument();
    }
}

void InstrumentLink::readStalled() {
    const auto minutes =
        std::chrono::duration_cast<std::chrono::minutes>(ReadLoop::kGiveUpWithoutValue);
    m_events->failed({LinkFailure::Kind::ReadStalled,
                      QStringLiteral("No value came for address %1 in %2 min: the instrument "
                                     "stopped answering.")
                          .arg(image::addressText(m_vars.readAddress))
                          .arg(minutes.count()),
                      {},
                      {},
                      false});
}

std::optional<QList<verification::Ask>> InstrumentLink::readEach(const QList<qint32>& addresses,
                                                                 ReadChoice choice) {
    HandlerScope scope(*this);
    const bool identified = m_vars.linkState == LinkState::InstrumentReady && m_vars.deviceReady;
    const bool afterRead = m_vars.linkState == LinkState::Idle && m_document.complete();
    if (!m_cpDrv.Connected() || !(identified || afterRead))
        return std::nullopt;
    for (qint32 address : addresses) {
        if (address < image::kFirstAddress || address >= image::kEndAddress)
            return std::nullopt;
    }
    const LinkState before = m_vars.linkState;
    m_vars.linkState = LinkState::ReadingEeprom;
    image::EepromImage scratch = image::filledImage(image::kMissingValue);
    const bool quick = choice == ReadChoice::Quick;
    deliverOnArrival(quick);
    ReadContext& context = *this;
    std::unique_ptr<Pacing> pacing;
    if (!quick)
        pacing = std::make_unique<PacedPass>(context, PacedPass::Rule::WholeValue);
    else if (const std::optional<bool> byItself = QuickRead::adapterReadsByItself(context))
        pacing = std::make_unique<QuickAsk>(context, !*byItself);
    // An adapter that does not answer even its version has gone.
    ReadLoop::Outcome outcome = ReadLoop::Outcome::Stalled;
    QList<verification::Ask> asks;
    QString refusal;
    if (pacing) {
        ReadLoop loop(*this, *pacing, scratch);
        outcome = loop.run(addresses);
        asks = loop.asks();
        refusal = loop.refusal();
        pacing.reset();
    }
    deliverOnArrival(false);
    // Unless a Close has ended the link meanwhile, it is back where it was,
    // so that nothing arriving late is taken as a value.
    if (m_vars.linkState == LinkState::ReadingEeprom)
        m_vars.linkState = before;
    if (m_closeRequested)
        m_cpDrv.Disconnect();
    else if (outcome == ReadLoop::Outcome::Stalled)
        readStalled();
    else if (outcome == ReadLoop::Outcome::Refused)
        m_events->failed({LinkFailure::Kind::NotVerified, refusal, {}, {}, false});
    if (outcome != ReadLoop::Outcome::Complete)
        return std::nullopt;
    return asks;
}

std::optional<ProbeReport> InstrumentLink::probeReplies() {
    HandlerScope scope(*this);
    if (!m_cpDrv.Connected() || m_vars.linkState != LinkState::InstrumentReady)
        return std::nullopt;
    m_vars.linkState = LinkState::ReadingEeprom;
    deliverOnArrival(true);
    const std::optional<ProbeReport> report = Probe(*this).run();
    deliverOnArrival(false);
    if (m_vars.linkState == LinkState::ReadingEeprom)
        m_vars.linkState = LinkState::InstrumentReady;
    if (m_closeRequested)
        m_cpDrv.Disconnect();
    return report;
}

bool InstrumentLink::readGoesOn() const {
    return m_vars.linkState == LinkState::ReadingEeprom && !m_closeRequested;
}

void InstrumentLink::storeLateValue(const QByteArray& reply) {
    const std::optional<qint32> value = valueOfReply(reply);
    const qint32 index = m_vars.readAddress - image::kFirstAddress;
    // A value after the last address has no entry to go to: it is dropped.
    if (!value || index < 0 || index >= image::kImageSize)
        return;
    m_document.values()[static_cast<std::size_t>(index)] = *value;
    constexpr qint32 kLastIndex = image::kImageSize - 1;
    m_controls->setProgress(static_cast<int>(index * 100 / kLastIndex));
    m_vars.valueReceived = true;
    m_events->valueStored(m_vars.readAddress, *value);
}
