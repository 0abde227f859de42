/*
 * Keeps one growing list of asks and, for each address, the positions of its own valued reads in
 * that list. add() fills both, and the first read goes through it as read 1. Entries are only
 * appended, so stored positions stay valid.
 */
#include "AskHistory.h"

namespace verification {

namespace {
// The address must lie inside the image: one below the first would wrap to a huge index.
std::size_t indexOf(qint32 address) {
    return static_cast<std::size_t>(address - image::kFirstAddress);
}
} // namespace

void AskHistory::addFirstRead(const image::EepromImage& values) {
    QList<Ask> asks;
    QList<Role> roles;
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address) {
        asks.append({address, values[indexOf(address)], AskFault::None});
        roles.append(Role::Read);
    }
    add(asks, roles, 1);
}

void AskHistory::add(const QList<Ask>& asks, const QList<Role>& roles, int read) {
    qsizetype requested = 0;
    for (const Ask& ask : asks) {
        // Only a value moves on to the next role, so repeats share one: asks 5 (no value), 5, 6
        // with roles Guard, Read become Guard, Guard, Read.
        const Role role = requested < roles.size() ? roles[requested] : Role::Read;
        // Taken before the append, the size is the new entry's position.
        if (ask.value && role == Role::Read)
            m_reads[indexOf(ask.address)].append(m_entries.size());
        m_entries.append({ask.address, ask.value, read, role});
        if (ask.value)
            ++requested;
    }
}

QList<qint32> AskHistory::valuesOf(qint32 address) const {
    QList<qint32> values;
    for (const qsizetype entry : m_reads[indexOf(address)])
        values.append(*m_entries[entry].value);
    return values;
}

const QList<qsizetype>& AskHistory::readsOf(qint32 address) const {
    return m_reads[indexOf(address)];
}

QList<qint32> AskHistory::lastAsked(int count) const {
    QList<qint32> addresses;
    for (qsizetype i = std::max<qsizetype>(0, m_entries.size() - count); i < m_entries.size(); ++i)
        addresses.append(m_entries[i].address);
    return addresses;
}

} // namespace verification
