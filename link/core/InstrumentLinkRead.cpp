// Reading the EEPROM, one address per pass.
#include "InstrumentLink.h"

#include "AdapterReplies.h"
#include "AddressText.h"
#include "TryParseInteger.h"

namespace {
// Longer than any number the instrument can send, sign and prefix included.
constexpr qsizetype kMaxReplyLength = 64;

const QByteArray kCatchUpQuery = QByteArrayLiteral("++ver\r\n");

} // namespace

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

    const bool quick = m_controls->quickReadChosen();
    QString notVerified;
    const bool complete = quick ? quickRead(notVerified)
                                : readPasses(verification::VerifyingRead::everyAddress(),
                                             m_document.values(), nullptr);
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
    } else if (m_readStalled || !notVerified.isEmpty()) {
        // The instrument is still the one identified: a new read may be tried
        // once it answers again, or the port closed. Nothing read is kept.
        m_vars.linkState = LinkState::InstrumentReady;
        for (LinkButton button : {LinkButton::Open, LinkButton::Read})
            m_controls->setButtonEnabled(button, true);
        if (m_readStalled) {
            readStalled();
        } else {
            // Nothing of a read that could not be verified stands.
            m_controls->setProgress(0);
            m_events->failed({LinkFailure::Kind::NotVerified, notVerified, {}, {}, false});
        }
        boxNamesTheInstrument();
    }
}

void InstrumentLink::readStalled() {
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(kGiveUpWithoutValue);
    m_events->failed({LinkFailure::Kind::ReadStalled,
                      QStringLiteral("No value came for address %1 in %2 min: the instrument "
                                     "stopped answering.")
                          .arg(image::addressText(m_vars.readAddress))
                          .arg(minutes.count()),
                      {},
                      {},
                      false});
}

std::optional<QList<qint32>> InstrumentLink::readEach(const QList<qint32>& addresses) {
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
    QList<qint32> values;
    const bool complete = readPasses(addresses, scratch, &values);
    // Unless a Close has ended the link meanwhile, it is back where it was,
    // so that nothing arriving late is taken as a value.
    if (m_vars.linkState == LinkState::ReadingEeprom)
        m_vars.linkState = before;
    if (m_closeRequested)
        m_cpDrv.Disconnect();
    else if (m_readStalled)
        readStalled();
    if (!complete)
        return std::nullopt;
    return values;
}

bool InstrumentLink::readPasses(const QList<qint32>& addresses, image::EepromImage& target,
                                QList<qint32>* passValues) {
    m_readTarget = &target;
    m_readCount = addresses.size();
    m_readPosition = 0;
    // A value stored after the last pass of an earlier read that stopped
    // early must not move this read past an address that got nothing.
    m_vars.valueReceived = false;
    m_vars.readAddress = addresses.isEmpty() ? image::kEndAddress : addresses.first();
    m_askingAgain = false;
    m_toldAskedAgain = false;
    m_readStalled = false;
    // A quick run of passes starts in step with the adapter: a reply that
    // came twice in the run before cannot be taken for its first address.
    m_adapterBehind = m_quick && !getInStep();
    std::chrono::nanoseconds lastProgress = now();
    quint32 passStart = m_runtime.tickCount();

    // The pass deadline is measured as elapsed time modulo 2^32, so a read
    // that starts just before the tick count wraps is not cut short.
    const auto passWithinDeadline = [&] {
        const quint32 elapsed = m_runtime.tickCount() - passStart;
        return elapsed < static_cast<quint32>(kPassDeadline.count());
    };
    while (readGoesOn() && m_readPosition < m_readCount && passWithinDeadline()) {
        if (now() - lastProgress > kGiveUpWithoutValue) {
            m_readStalled = true;
            break;
        }
        passStart = m_runtime.tickCount();
        // The address is asked only once nothing it was asked before can come.
        // The catch-up is a wait of its own: the pass's deadline, which tells
        // a thread held up, starts after it.
        // A quick read tells once that it asks again, not at each catch-up.
        if (m_adapterBehind) {
            if (!(m_quick ? getInStep() : catchUp()))
                continue;
            passStart = m_runtime.tickCount();
        }
        if (!(m_quick ? askQuickly() : askForValue())) {
            m_vars.valueReceived = false;
            m_askingAgain = true;
            continue;
        }
        m_askingAgain = false;
        m_toldAskedAgain = false;
        const qint32 index = m_vars.readAddress - image::kFirstAddress;
        if (passValues)
            passValues->append((*m_readTarget)[static_cast<std::size_t>(index)]);
        lastProgress = now();
        ++m_readPosition;
        m_vars.readAddress =
            m_readPosition < m_readCount ? addresses[m_readPosition] : image::kEndAddress;
        m_vars.valueReceived = false;
    }
    const bool complete = m_readPosition == m_readCount;
    m_framer.clear();
    // Values arriving after a read that stopped early go to the image.
    m_readTarget = &m_document.values();
    return complete;
}

bool InstrumentLink::readGoesOn() const {
    return m_vars.linkState == LinkState::ReadingEeprom && !m_closeRequested;
}

bool InstrumentLink::askForValue() {
    // A reply belongs to the pass that asked for it: nothing left from the
    // pass before may be glued to this one.
    m_framer.clear();
    m_valueWithoutLineEnd = false;
    send("PE" + QByteArray::number(m_vars.readAddress) + "\r\n");
    m_events->passStarted(m_vars.readAddress);
    WaitPumping(kReadCommandPause);
    send(QByteArrayLiteral("++read \r\n"));
    const std::chrono::nanoseconds readSent = now();
    WaitPumping(kReadReplyPause);
    if (!awaitValue(readSent)) {
        m_adapterBehind = true;
        return false;
    }
    if (!m_valueWithoutLineEnd)
        return true;
    // A value taken without its line end may be a reply cut in two: it
    // stands only when nothing more came before the adapter's version answer.
    return catchUp() && !m_moreBeforeCatchUp;
}

bool InstrumentLink::awaitValue(std::chrono::nanoseconds readSent) {
    // The pass ends once its value has come, no line is under way, and no
    // value has followed for the quiet time: a second reply to the same
    // address (an instrument that repeats itself answers the adapter's own
    // read and the "++read") comes within it, not in the next pass. On a
    // working bench that is long before the pass's pauses are over, and the
    // pass ends there, as it always has. A reply is waited for until the
    // bound; the link sees the line only at its polls, so one more poll. A
    // value that came by then has its quiet time, but the pass listens no
    // more than a second past the bound, for a line that never goes quiet.
    const std::chrono::nanoseconds latest = readSent + kReplyBound + CommPortDriver::kPollInterval;
    const auto settled = [this] {
        takeQuietLine(kQuietLine);
        return m_vars.valueReceived && !m_framer.lineUnderWay() && now() - m_valueTime > kQuietLine;
    };
    listenUntil([&] { return settled() || (!m_vars.valueReceived && now() >= latest); },
                latest + kReplyBound);
    return settled();
}

bool InstrumentLink::catchUp() {
    m_events->adapterCatchingUp(m_vars.readAddress);
    return getInStep();
}

bool InstrumentLink::getInStep(const QByteArray& commandsBefore) {
    m_framer.clear();
    m_catchingUp = true;
    m_caughtUp = false;
    m_moreBeforeCatchUp = false;
    m_repliesBeforeCatchUp.clear();
    send(commandsBefore + kCatchUpQuery);
    listenUntil([this] { return m_caughtUp; }, now() + kCatchUpBound);
    m_catchingUp = false;
    m_framer.clear();
    m_adapterBehind = !m_caughtUp;
    return m_caughtUp;
}

void InstrumentLink::listenUntil(const std::function<bool()>& done,
                                 std::chrono::nanoseconds until) {
    if (!m_quick) {
        while (!done() && readGoesOn() && now() < until)
            WaitPumping(kListenStep);
        return;
    }
    // Woken by whatever comes, bytes as they arrive included.
    m_runtime.dispatchPendingEvents();
    while (!done() && readGoesOn() && now() < until) {
        m_runtime.waitForEventsUntil(until);
        m_runtime.dispatchPendingEvents();
    }
}

void InstrumentLink::valueReply(const QByteArray& reply) {
    // The adapter answers in order: its version comes after all it owed. Its
    // answer line with anything glued to it, or any other line before it,
    // means that something more came.
    if (m_countingUnasked) {
        m_unaskedReply = m_unaskedReply || !reply.isEmpty();
        return;
    }
    if (m_catchingUp) {
        if (m_caughtUp)
            return;
        m_caughtUp = adapter::namesAdapter(reply);
        m_moreBeforeCatchUp =
            m_moreBeforeCatchUp || (m_caughtUp ? reply != m_adapterAnswer : !reply.isEmpty());
        if (!m_caughtUp && !reply.isEmpty())
            m_repliesBeforeCatchUp.append(reply);
        return;
    }
    if (!storeValue(reply) && !reply.isEmpty())
        m_otherReply = true;
}

bool InstrumentLink::storeValue(const QByteArray& reply) {
    if (reply.size() > kMaxReplyLength)
        return false;
    const std::optional<qint32> value = TryParseInteger(reply);
    if (!value)
        return false;
    const qint32 index = m_vars.readAddress - image::kFirstAddress;
    // A value after the last address has no entry to go to: it is dropped.
    if (index < 0 || index >= image::kImageSize)
        return true;
    (*m_readTarget)[static_cast<std::size_t>(index)] = *value;
    m_valueTime = now();
    m_valueWithoutLineEnd = m_takingUnendedLine;
    const qsizetype lastPosition = m_readCount - 1;
    const qsizetype span = m_progressTo - m_progressFrom;
    m_controls->setProgress(
        m_progressFrom +
        (lastPosition > 0 ? static_cast<int>(m_readPosition * span / lastPosition) : span));
    m_vars.valueReceived = true;
    m_events->valueStored(m_vars.readAddress, *value);
    return true;
}
