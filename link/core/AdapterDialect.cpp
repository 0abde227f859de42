#include "AdapterDialect.h"

#include "AdapterReplies.h"

#include <chrono>

namespace {

// How long the adapter waits for the instrument when it reads, set after
// "++auto 1". An instrument answering within the 50 ms before "++read " is
// still caught by the adapter's automatic read, and a "++read " that finds
// nothing more to read ends 150 ms into its 250 ms pass, so every reply
// arrives within the pass that asked for it and the adapter never falls
// behind. The stock firmware's own 1200 ms would hold the adapter for
// several passes.
constexpr std::chrono::milliseconds kAdapterReadTimeout{100};

} // namespace

std::optional<AdapterDialect> AdapterDialect::fromVersionAnswer(const QByteArray& line) {
    if (!adapter::namesAdapter(line))
        return std::nullopt;
    return AdapterDialect(Kind::Ar488, line);
}

bool AdapterDialect::isVersionAnswer(const QByteArray& line) const {
    return adapter::namesAdapter(line);
}

QList<QByteArray> AdapterDialect::setUp() const {
    return {QByteArrayLiteral("++eor 2\r\n"), QByteArrayLiteral("++auto 1\r\n"),
            readTimeoutCommand()};
}

std::chrono::milliseconds AdapterDialect::readTimeout() const {
    return kAdapterReadTimeout;
}

QByteArray AdapterDialect::readTimeoutCommand(std::chrono::milliseconds timeout) const {
    return "++read_tmo_ms " + QByteArray::number(qint64{timeout.count()}) + "\r\n";
}

QByteArray AdapterDialect::searchCommand() const {
    return QByteArrayLiteral("++fndl\r\n");
}

AdapterDialect::SearchStep AdapterDialect::searchStep(const QByteArray& reply) const {
    switch (adapter::searchAnswer(reply)) {
    case adapter::SearchAnswer::TransmitFailed:
        return SearchStep::NoDevice;
    case adapter::SearchAnswer::MissingParameter:
        return SearchStep::ListListeners;
    case adapter::SearchAnswer::Unrecognized:
        return SearchStep::CannotSearch;
    case adapter::SearchAnswer::Other:
        break;
    }
    return SearchStep::Reply;
}

AdapterDialect AdapterDialect::shownBy(SearchStep step) const {
    switch (step) {
    case SearchStep::ListListeners:
        return {Kind::Ar488Listing, m_versionAnswer};
    case SearchStep::CannotSearch:
        return {Kind::Ar488WithoutSearch, m_versionAnswer};
    case SearchStep::NoDevice:
    case SearchStep::Reply:
        break;
    }
    return *this;
}

QByteArray AdapterDialect::listListenersCommand() const {
    return QByteArrayLiteral("++fndl all\r\n");
}

std::optional<QList<qint32>> AdapterDialect::listenerList(const QByteArray& line) const {
    return adapter::listenerList(line);
}

QByteArray AdapterDialect::identificationFetch() const {
    return QByteArrayLiteral("++read\r\n");
}

QByteArray AdapterDialect::valueFetch() const {
    return QByteArrayLiteral("++read \r\n");
}

QByteArray AdapterDialect::autoReadQuery() const {
    return QByteArrayLiteral("++auto\r\n");
}

QByteArray AdapterDialect::catchUpQuery() const {
    return QByteArrayLiteral("++ver\r\n");
}
