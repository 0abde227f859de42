#include "AdapterDialect.h"

#include "AdapterReplies.h"

namespace {

// How long the adapter waits for the instrument when it reads, set after it
// is set up. An instrument answering within the 50 ms before the fetch is
// still caught by an AR488's automatic read, and a fetch that finds nothing
// more to read ends 150 ms into its 250 ms pass, so every reply arrives within
// the pass that asked for it and the adapter never falls behind. The stock
// AR488 firmware's own 1200 ms would hold the adapter for several passes.
constexpr std::chrono::milliseconds kAdapterReadTimeout{100};

} // namespace

std::optional<AdapterDialect> AdapterDialect::fromVersionAnswer(const QByteArray& line) {
    if (!adapter::namesAdapter(line))
        return std::nullopt;
    // What came before its name on the line (a stray CR, a bootloader's
    // noise) is no part of its answer.
    return AdapterDialect(Kind::Ar488, adapter::adapterLine(line));
}

std::optional<AdapterDialect> AdapterDialect::fromRealVersion(const QByteArray& answer,
                                                              const QByteArray& realAnswer) {
    if (!adapter::namesAdapter(realAnswer))
        return std::nullopt;
    return AdapterDialect(Kind::Ar488, answer.trimmed());
}

std::optional<AdapterDialect> AdapterDialect::prologixFrom(const QByteArray& answer) {
    if (!adapter::namesPrologix(answer))
        return std::nullopt;
    return AdapterDialect(Kind::Prologix, answer.trimmed());
}

QByteArray AdapterDialect::realVersionQuery() {
    return QByteArrayLiteral("++ver real\r\n");
}

QString AdapterDialect::name() const {
    return isAr488() ? QStringLiteral("AR488") : QStringLiteral("Prologix");
}

QString AdapterDialect::description() const {
    QString description;
    switch (m_kind) {
    case Kind::Ar488:
        description = QStringLiteral("AR488 (firmware that answers a bare search with the "
                                     "instrument's address, or not searched with)");
        break;
    case Kind::Ar488Listing:
        description = QStringLiteral("AR488, stock firmware 0.52.17 or later (its search lists "
                                     "the listeners)");
        break;
    case Kind::Ar488WithoutSearch:
        description = QStringLiteral("AR488, stock firmware before 0.52.17 (no search: give the "
                                     "address)");
        break;
    case Kind::Prologix:
        return QStringLiteral("a Prologix GPIB-USB controller or a compatible (no search: give "
                              "the address), answering \"%1\"")
            .arg(QString::fromLatin1(m_versionAnswer));
    }
    if (!adapter::namesAdapter(m_versionAnswer))
        description += QStringLiteral(", whose version text reads \"%1\"")
                           .arg(QString::fromLatin1(m_versionAnswer));
    return description;
}

bool AdapterDialect::isVersionAnswer(const QByteArray& line) const {
    // An AR488 that names itself is known by its name, whatever else its line
    // holds; one whose owner changed its text, and a Prologix, by that text.
    if (adapter::namesAdapter(m_versionAnswer))
        return adapter::namesAdapter(line);
    return !m_versionAnswer.isEmpty() && line.contains(m_versionAnswer);
}

bool AdapterDialect::isWholeVersionAnswer(const QByteArray& line) const {
    return line.trimmed() == m_versionAnswer;
}

QList<QByteArray> AdapterDialect::setUp() const {
    if (m_kind == Kind::Prologix) {
        // Settings first stop going to its EEPROM, which every change would
        // wear. Then controller mode (another tool may have left it a device),
        // no reading by itself, and CR LF after what it sends the instrument,
        // which another tool may have changed.
        return {QByteArrayLiteral("++savecfg 0\r\n"), QByteArrayLiteral("++mode 1\r\n"),
                QByteArrayLiteral("++auto 0\r\n"), QByteArrayLiteral("++eos 0\r\n"),
                readTimeoutCommand()};
    }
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
    // A Prologix's plain read would wait out its whole time-out: it is told
    // to stop at the reply's line feed (10).
    return isAr488() ? QByteArrayLiteral("++read\r\n") : QByteArrayLiteral("++read 10\r\n");
}

QByteArray AdapterDialect::valueFetch() const {
    return isAr488() ? QByteArrayLiteral("++read \r\n") : QByteArrayLiteral("++read 10\r\n");
}

QByteArray AdapterDialect::autoReadQuery() const {
    return isAr488() ? QByteArrayLiteral("++auto\r\n") : QByteArray();
}

QByteArray AdapterDialect::catchUpQuery() const {
    return QByteArrayLiteral("++ver\r\n");
}
