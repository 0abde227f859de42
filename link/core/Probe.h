#pragma once

#include "Ask.h"
#include "ReadContext.h"

#include <QList>

#include <optional>

// What a probe of the bench found: how the adapter fetches replies, how long
// the instrument's replies take, and whether it repeats its last reply when
// read again without a new command.
struct ProbeReport {
    // The asks made, each with its reply time.
    QList<verification::Ask> asks;
    // The adapter reads after each instrument command by itself.
    bool readsByItself = false;
    // Nothing when the adapter did not answer the second read at all.
    std::optional<bool> repeats;
};

// A few EEPROM addresses asked the quick way and timed, then the last one
// read again without a new command. Nothing is stored.
class Probe {
public:
    static constexpr int kAsks = 20;

    explicit Probe(ReadContext& context)
        : m_context(context) {}

    // Nothing when the adapter stopped answering.
    std::optional<ProbeReport> run();

private:
    ReadContext& m_context;
};
