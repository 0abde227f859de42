#pragma once

#include "Ask.h"
#include "EepromImage.h"
#include "Pacing.h"
#include "ReadContext.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>

// The part of the progress bar a run of asks fills, in percent.
struct ProgressSpan {
    int from = 0;
    int to = 100;
};

// A read over a list of EEPROM addresses, one after the other, each asked
// with the pacing given until its value stands. It keeps the position, stores
// each value in its target as it comes, moves the progress bar over its span
// and keeps every ask as it went out; it gives up without a value for a
// minute, on an address whose value never comes whole, and when a pass takes
// so long that the thread was held.
class ReadLoop : private ValueSink {
public:
    // A pass that takes this long means the thread was held: the read stops.
    static constexpr std::chrono::milliseconds kPassDeadline{3000};
    // A read that has got no value for this long has lost its instrument
    // (switched off, a cable pulled): it stops rather than ask for ever.
    static constexpr std::chrono::minutes kGiveUpWithoutValue{1};
    // An address whose value comes cut or doubled this many times will not
    // give it whole: the read stops and names it.
    static constexpr int kMostBrokenReplies = 8;

    enum class Outcome {
        // Every address has its value.
        Complete,
        // No value came for a minute.
        Stalled,
        // An address never gave its value whole (refusal() says which).
        Refused,
        // The link stopped reading, or a close was asked for.
        Stopped,
        // A pass took longer than its deadline.
        HeldTooLong,
    };

    ReadLoop(ReadContext& context, Pacing& pacing, image::EepromImage& target,
             ProgressSpan span = {})
        : m_context(context)
        , m_pacing(pacing)
        , m_target(target)
        , m_span(span) {}

    // Reads `addresses` in order; each value that stands is also appended to
    // `values` when one is given.
    Outcome run(const QList<qint32>& addresses, QList<qint32>* values = nullptr);
    // Every ask made, in order, with its value where it stood.
    const QList<verification::Ask>& asks() const { return m_asks; }
    // Refused: why, for the user.
    const QString& refusal() const { return m_refusal; }

private:
    Outcome askEach(const QList<qint32>& addresses, QList<qint32>* values);
    // The last `count` values that stood no longer do: their addresses are
    // asked again.
    void takeBack(int count, const QList<qint32>& addresses, QList<qint32>* values);
    // Counts a reply that came cut or doubled; true when its address has
    // had too many.
    bool tooManyBroken(qint32 address, verification::AskFault fault);
    void storeValue(qint32 value) override;
    bool valueReceived() const override { return m_context.linkVariables().valueReceived; }

    ReadContext& m_context;
    Pacing& m_pacing;
    image::EepromImage& m_target;
    ProgressSpan m_span;
    qsizetype m_position = 0;
    qsizetype m_count = 0;
    QList<verification::Ask> m_asks;
    // The ask whose value stood, for each position done.
    QList<qsizetype> m_askOfPosition;
    QHash<qint32, int> m_brokenReplies;
    QString m_refusal;
};
