#pragma once

#include "Ask.h"
#include "EepromImage.h"

#include <QList>

#include <array>
#include <optional>

namespace verification {

// Every ask of a verification in the order the asks went out, each with the
// read it belongs to and why it was made. A reply that came late carries the
// value of an address asked before it: what was asked just before each ask is
// what tells whether its value can be a late one.
class AskHistory {
public:
    enum class Role {
        // Asked for its own value.
        Read,
        // Asked so that a late reply to the ask after it would show.
        Guard,
        // Asked in the check that the replies keep to their addresses.
        Check,
    };

    struct Entry {
        qint32 address = 0;
        std::optional<qint32> value;
        int read = 0;
        Role role = Role::Read;
    };

    // The first read, in address order, one ask an address.
    void addFirstRead(const image::EepromImage& values);
    // The asks read number `read` made for the addresses asked for, whose
    // roles are `roles`, one each in order: the asks with a value match them
    // in order, the others went to the same address as the next with a value.
    void add(const QList<Ask>& asks, const QList<Role>& roles, int read);

    const QList<Entry>& entries() const { return m_entries; }
    // The values an address gave when asked for its own sake, oldest first.
    QList<qint32> valuesOf(qint32 address) const;
    // The entries of those asks, oldest first.
    const QList<qsizetype>& readsOf(qint32 address) const;
    // The addresses asked last, the newest last; at most `count`.
    QList<qint32> lastAsked(int count) const;

private:
    QList<Entry> m_entries;
    std::array<QList<qsizetype>, image::kImageSize> m_reads;
};

} // namespace verification
