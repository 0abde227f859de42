#pragma once

#include "EepromImage.h"
#include "Pacing.h"
#include "ReadContext.h"

#include <QList>

#include <chrono>

// The part of the progress bar a run of asks fills, in percent.
struct ProgressSpan {
    int from = 0;
    int to = 100;
};

// A read over a list of EEPROM addresses, one after the other, each asked
// with the pacing given until its value stands. It keeps the position, stores
// each value in its target as it comes and moves the progress bar over its
// span; it gives up without a value for a minute, and stops when a pass takes
// so long that the thread was held.
class ReadLoop : private ValueSink {
public:
    // A pass that takes this long means the thread was held: the read stops.
    static constexpr std::chrono::milliseconds kPassDeadline{3000};
    // A read that has got no value for this long has lost its instrument
    // (switched off, a cable pulled): it stops rather than ask for ever.
    static constexpr std::chrono::minutes kGiveUpWithoutValue{1};

    enum class Outcome {
        // Every address has its value.
        Complete,
        // No value came for a minute.
        Stalled,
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

private:
    Outcome askEach(const QList<qint32>& addresses, QList<qint32>* values);
    void storeValue(qint32 value) override;
    bool valueReceived() const override { return m_context.linkVariables().valueReceived; }

    ReadContext& m_context;
    Pacing& m_pacing;
    image::EepromImage& m_target;
    ProgressSpan m_span;
    qsizetype m_position = 0;
    qsizetype m_count = 0;
};
