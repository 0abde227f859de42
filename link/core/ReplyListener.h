#pragma once

#include <QByteArray>

// Whoever a read has listening to the adapter for the moment: the ask under
// way, or the adapter's catch-up. Replies come cut by the link's one framer.
class ReplyListener {
public:
    // How a line ended: with its line end, or taken as ended once the line
    // had gone quiet without one.
    enum class Ending { LineEnd, Quiet };

    virtual void takeReply(const QByteArray& reply, Ending ending) = 0;

protected:
    ~ReplyListener() = default;
};
