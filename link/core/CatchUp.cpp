#include "CatchUp.h"

CatchUp::Result CatchUp::run(ReadContext& context, ReplyWait& wait,
                             const QByteArray& commandsBefore) {
    CatchUp catchUp(context.dialect());
    context.forgetLine();
    {
        ListeningScope listening(context, catchUp);
        context.send(commandsBefore + context.dialect().catchUpQuery());
        wait.until([&catchUp] { return catchUp.m_result.caughtUp; }, context.now() + kBound);
    }
    context.forgetLine();
    return catchUp.m_result;
}

void CatchUp::takeReply(const QByteArray& reply, Ending) {
    // After its answer, nothing more is looked at.
    if (m_result.caughtUp)
        return;
    m_result.caughtUp = m_dialect.isVersionAnswer(reply);
    // Its answer line with anything glued to it, or any other line before
    // it, means that something more came.
    m_result.moreBefore =
        m_result.moreBefore ||
        (m_result.caughtUp ? !m_dialect.isWholeVersionAnswer(reply) : !reply.isEmpty());
    if (!m_result.caughtUp && !reply.isEmpty())
        m_result.repliesBefore.append(reply);
}
