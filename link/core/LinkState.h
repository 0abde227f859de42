#pragma once

#include <QtGlobal>

// The numbers are fixed: they are the states' identity in logs and tests.
enum class LinkState : qint32 {
    Idle = 0,
    AwaitingAdapter = 1,
    AdapterFound = 2,
    AdapterReady = 3,
    Identifying = 4,
    InstrumentReady = 5,
    ReadingEeprom = 10,
};

// The variables every link handler shares; all zero before start-up.
struct LinkVariables {
    LinkState linkState = LinkState::Idle;
    qint32 timeoutTicks = 0;
    bool deviceReady = false;
    qint32 gpibAddress = 0;
    qint32 firmwareVersion = 0;
    qint32 readAddress = 0;
    bool valueReceived = false;
};
