#pragma once

#include "AdapterDialect.h"
#include "LinkEvents.h"
#include "LinkState.h"
#include "ReplyHabits.h"
#include "ReplyListener.h"
#include "Runtime.h"

#include <QByteArray>

#include <chrono>

// What a read needs of the link it runs on: the line to the adapter and what
// the adapter is, the clock and the waits, and the view to tell. The link is
// the one that provides it; a read never touches the port or the window
// itself.
class ReadContext {
public:
    virtual void send(const QByteArray& bytes) = 0;
    // The paced wait: every event that comes is handled meanwhile.
    virtual void pause(std::chrono::milliseconds ms) = 0;
    virtual Runtime& runtime() = 0;
    std::chrono::nanoseconds now() { return runtime().monotonicTime(); }
    // The read may go on: the link still reads and no close was asked for.
    virtual bool readGoesOn() const = 0;

    virtual const AdapterDialect& dialect() const = 0;
    // What the replies have shown of the bench this session.
    virtual ReplyHabits& replyHabits() = 0;
    virtual LinkEvents& events() = 0;
    virtual void setProgress(int percent) = 0;
    // ReadAddress and ValueReceived, which the read keeps.
    virtual LinkVariables& linkVariables() = 0;

    // From now on replies go to `listener`; the one they went to before is
    // returned. nullptr: to nobody in particular (the link keeps late values).
    virtual ReplyListener* listenWith(ReplyListener* listener) = 0;
    // Forgets the line under way: nothing of it is glued to what comes next.
    virtual void forgetLine() = 0;
    virtual bool lineUnderWay() const = 0;
    // A line without its end that has been quiet for longer than `quiet` is
    // taken as ended and goes to the listener.
    virtual void takeQuietLine(std::chrono::milliseconds quiet) = 0;
    // While on, bytes are handed over as they arrive rather than at the
    // polls, and blocks are not echoed: the read tells its passes instead.
    virtual void deliverOnArrival(bool on) = 0;

protected:
    ~ReadContext() = default;
};

// Replies go to `listener` for as long as this lives, then back to whoever
// had them before.
class ListeningScope {
public:
    ListeningScope(ReadContext& context, ReplyListener& listener)
        : m_context(context)
        , m_before(context.listenWith(&listener)) {}
    ~ListeningScope() { m_context.listenWith(m_before); }
    ListeningScope(const ListeningScope&) = delete;
    ListeningScope& operator=(const ListeningScope&) = delete;

private:
    ReadContext& m_context;
    ReplyListener* m_before;
};
