/*
 * Joins a read to a simulated line and scripts the other end. Outgoing bytes pass through the port
 * driver, and send() then schedules the answers whose command they contain. Arriving blocks come
 * back through the driver's callback, are cut into replies and go to the current listener. All of
 * it shares one scheduler, so an answer is seen only once simulated time moves on.
 */
#include "SimReadContext.h"

#include "PacedPass.h"
#include "WaitPumping.h"

#include <algorithm>
#include <utility>

namespace {
const QString kDevice = QStringLiteral("/dev/ttySIM0");
} // namespace

// The version answer must be one that AdapterDialect recognises, since the optional is
// dereferenced unchecked. The scheduler is declared ahead of the members built on it.
SimReadContext::SimReadContext()
    : m_adapter(linktest::scriptedAdapter())
    , m_channel(scheduler, m_adapter, kDevice)
    , m_driver(m_channel, kDevice)
    , m_pollTimer(m_platform.makeTimer(CommPortDriver::kPollInterval, [this] { m_driver.poll(); }))
    , m_dialect(*AdapterDialect::fromVersionAnswer(kVersionAnswer.trimmed()))
    // The link's own: a paced pass waits at least its reply pause.
    , m_habits(PacedPass::kReadReplyPause) {
    m_driver.attachPollTimer(*m_pollTimer);
    m_driver.setOnReceiveData([this](const char* data, quint32 size) {
        const QByteArray block(data, static_cast<qsizetype>(size));
        // One block can hold several replies. hand() looks up the listener for each, so a listener
        // changed midway gets the rest.
        for (const QByteArray& reply : m_line.take(block, scheduler.monotonicTime()))
            hand(reply, ReplyListener::Ending::LineEnd);
    });
    m_driver.Connect();
}

void SimReadContext::arriveAt(qint64 ms, const QByteArray& bytes) {
    m_channel.injectAt(ms, bytes);
}

void SimReadContext::answerNext(const QByteArray& command, qint64 delayMs,
                                const QByteArray& bytes) {
    m_answersNext.append({command, delayMs, bytes});
}

void SimReadContext::answerEach(const QByteArray& command, qint64 delayMs,
                                const QByteArray& bytes) {
    m_answersEach.append({command, delayMs, bytes});
}

std::vector<SimReadContext::Sent> SimReadContext::sentFrom(qint64 fromMs) const {
    std::vector<Sent> sent;
    for (const SimulatedChannel::Write& write : m_channel.writes()) {
        if (write.time >= fromMs)
            sent.push_back({write.time - fromMs, write.bytes.toStdString()});
    }
    return sent;
}

qsizetype SimReadContext::writesHolding(const QByteArray& part) const {
    return std::count_if(
        m_channel.writes().cbegin(), m_channel.writes().cend(),
        [&part](const SimulatedChannel::Write& w) { return w.bytes.contains(part); });
}

// A write uses up at most one waiting answer per command: with two queued for the same command,
// the first write takes the first and the next write the second. The answered list also holds back
// the standing answer for that command. Delays count from the time after the driver has taken the
// bytes.
void SimReadContext::send(const QByteArray& bytes) {
    m_driver.SendString(bytes);
    const qint64 now = scheduler.now();
    QList<QByteArray> answered;
    for (auto it = m_answersNext.begin(); it != m_answersNext.end();) {
        if (bytes.contains(it->command) && !answered.contains(it->command)) {
            answered.append(it->command);
            arriveAt(now + it->delayMs, it->bytes);
            it = m_answersNext.erase(it);
        } else {
            ++it;
        }
    }
    for (const Answer& answer : std::as_const(m_answersEach)) {
        if (bytes.contains(answer.command) && !answered.contains(answer.command))
            arriveAt(now + answer.delayMs, answer.bytes);
    }
}

void SimReadContext::pause(std::chrono::milliseconds ms) {
    WaitPumping(scheduler, static_cast<qint32>(ms.count()));
}

// The previous listener is returned so that the caller can put it back; null means nobody listens.
ReplyListener* SimReadContext::listenWith(ReplyListener* listener) {
    return std::exchange(m_listener, listener);
}

void SimReadContext::takeQuietLine(std::chrono::milliseconds quiet) {
    if (const std::optional<QByteArray> reply = m_line.quietLine(scheduler.monotonicTime(), quiet))
        hand(*reply, ReplyListener::Ending::Quiet);
}

void SimReadContext::hand(const QByteArray& reply, ReplyListener::Ending ending) {
    if (m_listener)
        m_listener->takeReply(reply, ending);
    else
        m_repliesToNobody.append(reply);
}
