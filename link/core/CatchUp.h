#pragma once

#include "ReadContext.h"
#include "ReplyListener.h"
#include "ReplyWait.h"

#include <QByteArray>
#include <QList>

#include <chrono>

// Getting in step with the adapter: it answers in order, so once it has
// answered a version query, whatever it still owed has come before the
// answer. What came before is kept aside, not taken for values.
class CatchUp : private ReplyListener {
public:
    // How long the adapter has to answer the version query.
    static constexpr std::chrono::milliseconds kBound{1000};

    struct Result {
        // The adapter answered within the bound.
        bool caughtUp = false;
        // Something came before its answer, or glued to it.
        bool moreBefore = false;
        // The lines that came before its answer.
        QList<QByteArray> repliesBefore;
    };

    // Sends `commandsBefore`, for answers wanted before the adapter has caught
    // up, then the version query, and listens for its answer.
    static Result run(ReadContext& context, ReplyWait& wait, const QByteArray& commandsBefore = {});

private:
    explicit CatchUp(const AdapterDialect& dialect)
        : m_dialect(dialect) {}
    void takeReply(const QByteArray& reply, Ending ending) override;

    const AdapterDialect& m_dialect;
    Result m_result;
};
