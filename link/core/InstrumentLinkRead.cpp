// Reading the EEPROM, one address per pass.
#include "InstrumentLink.h"

#include "TryParseInteger.h"

namespace {
// Longer than any number the instrument can send, sign and prefix included.
constexpr qsizetype kMaxReplyLength = 64;

// A NUL ends a reply's text, and NULs may pad it; anything else after a NUL
// is noise on the line that happens to hold one, not a reply.
bool isNoise(const QByteArray& line) {
    const qsizetype nul = line.indexOf('\0');
    if (nul < 0)
        return false;
    for (qsizetype i = nul; i < line.size(); ++i) {
        if (line.at(i) != '\0')
            return true;
    }
    return false;
}

QList<qint32> wholeEeprom() {
    QList<qint32> addresses;
    addresses.reserve(image::kImageSize);
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address)
        addresses.append(address);
    return addresses;
}
} // namespace

void InstrumentLink::btnReadClick() {
    HandlerScope scope(*this);
    if (m_vars.linkState != LinkState::InstrumentReady || !m_vars.deviceReady)
        return;
    m_vars.linkState = LinkState::ReadingEeprom;
    m_document.startRead();
    for (LinkButton button :
         {LinkButton::Open, LinkButton::Read, LinkButton::Is2955, LinkButton::SearchGpib,
          LinkButton::SaveBin, LinkButton::SaveHex, LinkButton::SaveCsv})
        m_controls->setButtonEnabled(button, false);
    m_controls->setProgress(0);

    if (readPasses(wholeEeprom(), m_document.values())) {
        m_document.completeRead();
        m_events->readComplete();
        m_controls->setProgress(0);
        for (LinkButton button : {LinkButton::Open, LinkButton::Read, LinkButton::SaveBin,
                                  LinkButton::SaveCsv, LinkButton::SaveHex})
            m_controls->setButtonEnabled(button, true);
        m_vars.linkState = LinkState::Idle;
    } else if (m_closeRequested) {
        // The window is closing: leave the adapter alone and save nothing.
        m_cpDrv.Disconnect();
    }
}

std::optional<image::EepromImage> InstrumentLink::readAgain(const QList<qint32>& addresses) {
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
    image::EepromImage values = image::filledImage(image::kMissingValue);
    const bool complete = readPasses(addresses, values);
    // Unless a Close has ended the link meanwhile, it is back where it was,
    // so that nothing arriving late is taken as a value.
    if (m_vars.linkState == LinkState::ReadingEeprom)
        m_vars.linkState = before;
    if (m_closeRequested)
        m_cpDrv.Disconnect();
    if (!complete)
        return std::nullopt;
    return values;
}

bool InstrumentLink::readPasses(const QList<qint32>& addresses, image::EepromImage& target) {
    m_readTarget = &target;
    m_readCount = addresses.size();
    m_readPosition = 0;
    // A value stored after the last pass of an earlier read that stopped
    // early must not move this read past an address that got nothing.
    m_vars.valueReceived = false;
    m_vars.readAddress = addresses.isEmpty() ? image::kEndAddress : addresses.first();
    quint32 passStart = m_runtime.tickCount();

    // The pass deadline is measured as elapsed time modulo 2^32, so a read
    // that starts just before the tick count wraps is not cut short.
    const auto passWithinDeadline = [&] {
        const quint32 elapsed = m_runtime.tickCount() - passStart;
        return elapsed < static_cast<quint32>(kPassDeadline.count());
    };
    while (m_vars.linkState == LinkState::ReadingEeprom && m_readPosition < m_readCount &&
           passWithinDeadline() && !m_closeRequested) {
        passStart = m_runtime.tickCount();
        // A reply belongs to the pass that asked for it: nothing left from the
        // pass before may be glued to this one.
        m_passReply.clear();
        m_skippingNoise = false;
        const QByteArray command = "PE" + QByteArray::number(m_vars.readAddress) + "\r\n";
        send(command);
        m_events->passStarted(m_vars.readAddress);
        WaitPumping(kReadCommandPause);
        send(QByteArrayLiteral("++read \r\n"));
        WaitPumping(kReadReplyPause);
        takeUnendedReply();
        if (m_vars.valueReceived) {
            ++m_readPosition;
            m_vars.readAddress =
                m_readPosition < m_readCount ? addresses[m_readPosition] : image::kEndAddress;
            m_vars.valueReceived = false;
        }
    }
    const bool complete = m_readPosition == m_readCount;
    m_passReply.clear();
    // Values arriving after a read that stopped early go to the image.
    m_readTarget = &m_document.values();
    return complete;
}

void InstrumentLink::valueReply(const QByteArray& block) {
    // A poll can cut a reply in two, and two replies can share a block: each
    // line is a reply, the later one counting. A line too long to be a value
    // is noise, dropped up to its end.
    for (const char c : block) {
        if (c == '\r' || c == '\n') {
            if (!m_skippingNoise && !m_passReply.isEmpty())
                storeValue(m_passReply);
            m_passReply.clear();
            m_skippingNoise = false;
        } else if (!m_skippingNoise) {
            m_passReply.append(c);
            if (m_passReply.size() > kMaxReplyLength) {
                m_passReply.clear();
                m_skippingNoise = true;
            }
        }
    }
}

void InstrumentLink::takeUnendedReply() {
    // Text of this pass that never got its line end is the pass's reply, as a
    // whole block would be.
    if (!m_skippingNoise && !m_passReply.isEmpty())
        storeValue(m_passReply);
    m_passReply.clear();
}

void InstrumentLink::storeValue(const QByteArray& reply) {
    if (isNoise(reply))
        return;
    const std::optional<qint32> value = TryParseInteger(reply);
    if (!value)
        return;
    const qint32 index = m_vars.readAddress - image::kFirstAddress;
    // A value after the last address has no entry to go to: it is dropped.
    if (index < 0 || index >= image::kImageSize)
        return;
    (*m_readTarget)[static_cast<std::size_t>(index)] = *value;
    const qsizetype lastPosition = m_readCount - 1;
    m_controls->setProgress(lastPosition > 0 ? static_cast<int>(m_readPosition * 100 / lastPosition)
                                             : 100);
    m_vars.valueReceived = true;
    m_events->valueStored(m_vars.readAddress, *value);
}
