#pragma once

#include "CommPortDriver.h"
#include "EepromImage.h"
#include "IntervalTimer.h"
#include "LinkState.h"
#include "LinkView.h"
#include "Runtime.h"

#include <QByteArray>

#include <chrono>

// The link to the instrument: opening the adapter's port, the adapter
// handshake, the GPIB search, the identification and the EEPROM read, as one
// state machine over LinkState. Every handler runs on the GUI thread; the
// handlers that pause call WaitPumping, so clicks, timer ticks and received
// blocks are handled inside them.
class InstrumentLink {
public:
    // Every pause the link makes, and why it is that long.
    // Gives the adapter time to settle after the port opens.
    static constexpr std::chrono::milliseconds kOpenSettle{20};
    // Spacing between adapter configuration commands and after addressing.
    static constexpr std::chrono::milliseconds kCommandSpacing{30};
    // Spacing of the three identification commands.
    static constexpr std::chrono::milliseconds kIdentifySpacing{20};
    // In each read pass: the instrument fetches the byte before "++read".
    static constexpr std::chrono::milliseconds kReadCommandPause{50};
    // ... and the reply has this long to arrive before the pass is judged.
    static constexpr std::chrono::milliseconds kReadReplyPause{200};
    // A pass that takes this long means the thread was held: the read stops.
    static constexpr std::chrono::milliseconds kPassDeadline{3000};
    // The time-out timer's period and the ticks of silence it tolerates.
    static constexpr std::chrono::milliseconds kTimeOutInterval{500};
    static constexpr qint32 kTimeoutTickLimit = 10;

    InstrumentLink(LinkView& view, CommPortDriver& cpDrv, IntervalTimer& timeOut, Runtime& runtime);

    // Start-up: Idle, no ticks counted, every image entry 99.
    void FormCreate();

    void btnOpenClick();
    void btnSearchGPIBClick();
    void btnIs2955Click();
    void btnReadClick();
    void cpDrvReceiveData(const char* data, quint32 size);
    void TimeOutTimer();

    // The window asks to close while a handler may be pausing. The pausing
    // handler runs on to its end, except a read, which stops at its next pass
    // and closes the port. busy() tells whether any handler is still running.
    void requestClose();
    bool closeRequested() const { return m_closeRequested; }
    bool busy() const { return m_handlerDepth > 0; }

    const LinkVariables& variables() const { return m_vars; }
    const image::EepromImage& eepromImage() const { return m_eepromImage; }

private:
    // Counts the handlers under way, so that a close request can wait for them.
    class HandlerScope {
    public:
        explicit HandlerScope(InstrumentLink& link)
            : m_link(link) {
            ++m_link.m_handlerDepth;
        }
        ~HandlerScope() { --m_link.m_handlerDepth; }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        InstrumentLink& m_link;
    };

    void handshake(const QByteArray& blockText);
    void addressReply(const QByteArray& blockText);
    void versionReply(const QByteArray& blockText);
    void valueReply(const QByteArray& block);
    void storeValue(const QByteArray& reply);
    // Stops the time-out timer, starts the count afresh and tells the user.
    void timeOutWith(const QString& message);
    void WaitPumping(std::chrono::milliseconds ms);
    void send(const QByteArray& text);

    LinkView& m_view;
    CommPortDriver& m_cpDrv;
    IntervalTimer& m_timeOut;
    Runtime& m_runtime;
    LinkVariables m_vars;
    image::EepromImage m_eepromImage{};
    // The start of a value reply whose line end has not arrived yet.
    QByteArray m_partialReply;
    // The line under way is too long to be a value: drop it up to its end.
    bool m_skippingNoise = false;
    int m_handlerDepth = 0;
    bool m_closeRequested = false;
};
