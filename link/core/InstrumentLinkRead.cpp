// Reading the EEPROM, one address per pass.
#include "InstrumentLink.h"

#include "TryParseInteger.h"

#include <algorithm>

namespace {
// Longer than any number the instrument can send, sign and prefix included.
constexpr qsizetype kMaxReplyLength = 64;

// The instrument answers in printable text; a line with control characters
// (a NUL, say) or too long for a number is noise on the line, not a value.
bool isReplyText(const QByteArray& line) {
    if (line.isEmpty() || line.size() > kMaxReplyLength)
        return false;
    return std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; });
}
} // namespace

void InstrumentLink::btnReadClick() {
    HandlerScope scope(*this);
    if (m_vars.linkState != InstrumentReady || !m_vars.deviceReady)
        return;
    m_vars.linkState = ReadingEeprom;
    quint32 passStart = m_runtime.tickCount();
    m_eepromImage.fill(image::kMissingValue);
    for (LinkButton button :
         {LinkButton::Open, LinkButton::Read, LinkButton::Is2955, LinkButton::SearchGpib,
          LinkButton::SaveBin, LinkButton::SaveHex, LinkButton::SaveCsv})
        m_view.setButtonEnabled(button, false);
    m_view.setProgress(0);
    m_vars.readAddress = image::kFirstAddress;
    m_partialReply.clear();
    m_skippingNoise = false;

    // The pass deadline is measured as elapsed time modulo 2^32, so a read
    // that starts just before the tick count wraps is not cut short.
    const auto passWithinDeadline = [&] {
        const quint32 elapsed = m_runtime.tickCount() - passStart;
        return elapsed < static_cast<quint32>(kPassDeadline.count());
    };
    while (m_vars.linkState == ReadingEeprom && m_vars.readAddress < image::kEndAddress &&
           passWithinDeadline() && !m_closeRequested) {
        passStart = m_runtime.tickCount();
        const QByteArray command = "PE" + QByteArray::number(m_vars.readAddress) + "\r\n";
        send(command);
        m_view.appendLog(QString::fromLatin1(command));
        WaitPumping(kReadCommandPause);
        send(QByteArrayLiteral("++read \r\n"));
        WaitPumping(kReadReplyPause);
        if (m_vars.valueReceived) {
            ++m_vars.readAddress;
            m_vars.valueReceived = false;
        }
    }

    if (m_vars.readAddress == image::kEndAddress) {
        m_view.informationMessage(QStringLiteral("EEPROM readed..."));
        m_view.setProgress(0);
        for (LinkButton button : {LinkButton::Open, LinkButton::Read, LinkButton::SaveBin,
                                  LinkButton::SaveCsv, LinkButton::SaveHex})
            m_view.setButtonEnabled(button, true);
        m_vars.linkState = Idle;
    } else if (m_closeRequested) {
        // The window is closing: leave the adapter alone and save nothing.
        m_cpDrv.Disconnect();
    }
}

void InstrumentLink::valueReply(const QByteArray& block) {
    // A poll can cut a reply in two, and two replies can share a block. Each
    // value is a line: the part of a line still arriving waits for its end,
    // so no value is ever stored in pieces or glued to the next one. A line
    // too long to be a value is noise, dropped up to its end.
    m_partialReply += block;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < m_partialReply.size(); ++i) {
        const char c = m_partialReply.at(i);
        if (c != '\r' && c != '\n')
            continue;
        const QByteArray line = m_partialReply.mid(lineStart, i - lineStart);
        if (!m_skippingNoise && isReplyText(line))
            storeValue(line);
        m_skippingNoise = false;
        lineStart = i + 1;
    }
    m_partialReply.remove(0, lineStart);
    if (m_partialReply.size() > kMaxReplyLength) {
        m_partialReply.clear();
        m_skippingNoise = true;
    }
}

void InstrumentLink::storeValue(const QByteArray& reply) {
    const std::optional<qint32> value = TryParseInteger(reply);
    if (!value)
        return;
    const qint32 index = m_vars.readAddress - image::kFirstAddress;
    // A value after the last address has no entry to go to: it is dropped.
    if (index < 0 || index >= image::kImageSize)
        return;
    m_eepromImage[static_cast<std::size_t>(index)] = *value;
    m_view.setProgress(index * 100 / (image::kImageSize - 1));
    m_vars.valueReceived = true;
}
