#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// What differs between the adapters the link can talk to, decided from what
// the adapter answers: how it is recognised, how it is set up, whether and how
// it searches the bus and what a search costs it, and how an instrument's
// reply is fetched. The link asks the dialect; it tests no answer texts of its
// own.
class AdapterDialect {
public:
    enum class Kind {
        // An AR488 whose firmware has not shown itself yet. It is taken for
        // the firmware this program was first written for, which answers a
        // bare "++fndl" with the instrument's address.
        Ar488,
        // Stock AR488 firmware from 0.52.17 on: its search lists the
        // listeners ("++fndl all").
        Ar488Listing,
        // Stock AR488 firmware before it: no search at all.
        Ar488WithoutSearch,
        // A Prologix GPIB-USB controller, or one of the compatibles that
        // answer as it does: no search; it reads only when told, until the
        // reply's line feed; every setting is written to its EEPROM unless
        // told not to.
        Prologix,
    };

    // What a reply to the search says.
    enum class SearchStep {
        // Nobody took the bus's addressing: no device at all.
        NoDevice,
        // The adapter wants its search in its own words: the listeners are listed.
        ListListeners,
        // The adapter has no search.
        CannotSearch,
        // Anything else: an address, perhaps.
        Reply,
    };

    // An AR488 not heard from yet.
    AdapterDialect() = default;
    // The AR488 a line names when it answers its version query; nothing for
    // any other line.
    static std::optional<AdapterDialect> fromVersionAnswer(const QByteArray& line);
    // An AR488 whose owner changed the text it answers its version query with
    // (`answer`): asked for its own version (realVersionQuery()), it names
    // itself (`realAnswer`). Nothing when `realAnswer` names no AR488.
    static std::optional<AdapterDialect> fromRealVersion(const QByteArray& answer,
                                                         const QByteArray& realAnswer);
    // A controller that answers its version query as a Prologix does, when an
    // AR488's own version query brought no AR488 answer. Nothing for any other
    // answer.
    static std::optional<AdapterDialect> prologixFrom(const QByteArray& answer);
    // Asks an AR488 for its own version text, whatever its owner set.
    static QByteArray realVersionQuery();

    Kind kind() const { return m_kind; }
    // For the user: "AR488", "Prologix".
    QString name() const;
    // For the user: which adapter, and what its firmware does.
    QString description() const;
    // What it answered its version query with, from its name on.
    const QByteArray& versionAnswer() const { return m_versionAnswer; }
    // Whether a line is that answer again (what came before it on the line,
    // a stray CR or noise, aside).
    bool isVersionAnswer(const QByteArray& line) const;
    // Whether a line is that answer and nothing else.
    bool isWholeVersionAnswer(const QByteArray& line) const;

    // The commands that set the adapter up after its answer, in order; each
    // is given time before the next.
    QList<QByteArray> setUp() const;
    // How long the adapter waits for the instrument when it reads: the
    // link's own time-out, or another.
    std::chrono::milliseconds readTimeout() const;
    QByteArray readTimeoutCommand() const { return readTimeoutCommand(readTimeout()); }
    QByteArray readTimeoutCommand(std::chrono::milliseconds timeout) const;

    // Whether it can search the bus at all; the address must be typed where
    // it cannot.
    bool canSearch() const { return m_kind != Kind::Prologix; }
    QByteArray searchCommand() const;
    SearchStep searchStep(const QByteArray& reply) const;
    // The adapter as a search reply shows it.
    AdapterDialect shownBy(SearchStep step) const;
    QByteArray listListenersCommand() const;
    // A line of the listener list: the primary addresses of the listeners;
    // nothing when the line is no such list.
    std::optional<QList<qint32>> listenerList(const QByteArray& line) const;
    // What searching costs the adapter: the bare search leaves its read
    // time-out short, and listing leaves it addressing the last device it
    // probed, until each is set again.
    bool searchLosesReadTimeout() const { return m_kind == Kind::Ar488Listing; }
    bool listingLosesAddressing() const { return m_kind == Kind::Ar488Listing; }

    // The command that fetches the instrument's reply: around the firmware
    // version query, and after each EEPROM read command.
    QByteArray identificationFetch() const;
    QByteArray valueFetch() const;
    // Asks whether the adapter reads after each instrument command by itself;
    // it answers with its setting. Empty where the link set it not to.
    QByteArray autoReadQuery() const;
    // The query whose answer shows the adapter has sent all it owed.
    QByteArray catchUpQuery() const;

private:
    AdapterDialect(Kind kind, QByteArray versionAnswer)
        : m_kind(kind)
        , m_versionAnswer(std::move(versionAnswer)) {}
    bool isAr488() const { return m_kind != Kind::Prologix; }

    Kind m_kind = Kind::Ar488;
    QByteArray m_versionAnswer;
};
