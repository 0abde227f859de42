// The asks of a verification in wire order: which role each ask had, and
// which of them count as reads of their address.
#include "AskHistory.h"
#include "VerificationTestSupport.h"

#include <gtest/gtest.h>

namespace {

using verification::Ask;
using verification::AskFault;
using verification::AskHistory;
using Role = AskHistory::Role;
using verificationtest::indexOf;

// Three different addresses, so that an entry filed under the wrong one shows up at once.
constexpr qint32 kA = 0xF010;
constexpr qint32 kB = 0xF020;
constexpr qint32 kC = 0xF030;

// An ask that was answered. Only such an ask uses up a role from the list given to add().
Ask valued(qint32 address, qint32 value) {
    return {address, value, AskFault::None};
}

// An ask that failed and has no value. It takes no role of its own but shares that of the next ask
// with a value.
Ask voided(qint32 address, AskFault fault) {
    return {address, std::nullopt, fault};
}

// The roles number the asks that got a value, not all asks. In "retries of a guard" five asks
// share three roles: both failed asks and the answered one for kA take the first Guard, kB the
// second, and kC the Read.
TEST(AskHistory, givesTheRolesToTheAsksWithAValueInOrderAndEachRetryTheRoleOfTheAskAfterIt) {
    const struct {
        const char* name;
        QList<Ask> asks;
        QList<Role> roles;
        QList<Role> expected;
    } cases[] = {
        {"no retries",
         {valued(kA, 1), valued(kB, 2), valued(kC, 3)},
         {Role::Guard, Role::Guard, Role::Read},
         {Role::Guard, Role::Guard, Role::Read}},
        {"a retry of the address read",
         {valued(kA, 1), valued(kB, 2), voided(kC, AskFault::NoReply), valued(kC, 3)},
         {Role::Guard, Role::Guard, Role::Read},
         {Role::Guard, Role::Guard, Role::Read, Role::Read}},
        {"retries of a guard",
         {voided(kA, AskFault::TwoLines), voided(kA, AskFault::NoLineEnd), valued(kA, 1),
          valued(kB, 2), valued(kC, 3)},
         {Role::Guard, Role::Guard, Role::Read},
         {Role::Guard, Role::Guard, Role::Guard, Role::Guard, Role::Read}},
        {"a retry between a read and a guard",
         {valued(kC, 3), voided(kA, AskFault::NotAValue), valued(kA, 1)},
         {Role::Read, Role::Guard},
         {Role::Read, Role::Guard, Role::Guard}},
        {"the check's passes",
         {valued(kA, 1), voided(kA, AskFault::OutOfStep), valued(kA, 1), valued(kB, 2)},
         {Role::Check, Role::Check, Role::Check},
         {Role::Check, Role::Check, Role::Check, Role::Check}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AskHistory history;
        // The 3 is the number of the read these asks belong to; it must come back unchanged in
        // each entry, those of failed asks included.
        history.add(test.asks, test.roles, 3);
        const QList<AskHistory::Entry>& entries = history.entries();
        // Fatal on purpose: the loop below indexes the asks and expected roles by entry, so the
        // sizes have to agree first.
        ASSERT_EQ(entries.size(), test.asks.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].address, test.asks[i].address);
            EXPECT_EQ(entries[i].value, test.asks[i].value);
            EXPECT_EQ(entries[i].read, 3);
            EXPECT_EQ(entries[i].role, test.expected[i]) << "ask " << i;
        }
    }
}

// Of all asks for kA only two count. The check's 9, the failed ask and the guard's 3 are left out,
// leaving 1 from the first read and 2 from the second. Likewise kB keeps 5 and 8 but not its
// guard's 7.
TEST(AskHistory, countsAsReadsOfAnAddressOnlyTheAsksForItsOwnSakeThatGotAValue) {
    image::EepromImage firstRead = image::filledImage(5);
    firstRead[indexOf(kA)] = 1;
    AskHistory history;
    history.addFirstRead(firstRead);
    history.add({valued(kA, 9)}, {Role::Check}, 0);
    history.add({valued(kB, 7), voided(kA, AskFault::NoReply), valued(kA, 2)},
                {Role::Guard, Role::Read}, 2);
    // These three asks become entries 2052 to 2054, so the 8 read for kB is entry kSecondRead + 5.
    history.add({valued(kA, 3), voided(kB, AskFault::TwoLines), valued(kB, 8)},
                {Role::Guard, Role::Read}, 3);
    // The first read fills entries 0..2047, the check 2048, the second read 2049..2051.
    constexpr qsizetype kSecondRead = image::kImageSize + 1;
    // Both lists run in parallel: the value at a position was read by the entry at the same
    // position of the other list.
    const struct {
        qint32 address;
        QList<qint32> values;
        QList<qsizetype> entries;
    } cases[] = {
        {kA, {1, 2}, {static_cast<qsizetype>(indexOf(kA)), kSecondRead + 2}},
        {kB, {5, 8}, {static_cast<qsizetype>(indexOf(kB)), kSecondRead + 5}},
        {kC, {5}, {static_cast<qsizetype>(indexOf(kC))}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.address);
        EXPECT_EQ(history.valuesOf(test.address), test.values);
        EXPECT_EQ(history.readsOf(test.address), test.entries);
    }
}

TEST(AskHistory, takesTheFirstReadInAddressOrderOneReadAnAddress) {
    image::EepromImage firstRead{};
    // Neighbouring addresses get different bytes, and since 7 is odd none repeats within 256
    // addresses, so an entry shifted by a few places cannot match. At 37, for example, 259 wraps
    // to 3.
    for (int i = 0; i < image::kImageSize; ++i)
        firstRead[static_cast<std::size_t>(i)] = (i * 7) % 256;
    AskHistory history;
    history.addFirstRead(firstRead);
    ASSERT_EQ(history.entries().size(), image::kImageSize);
    for (int i = 0; i < image::kImageSize; ++i) {
        const AskHistory::Entry& entry = history.entries()[i];
        ASSERT_EQ(entry.address, image::kFirstAddress + i);
        ASSERT_EQ(entry.value, firstRead[static_cast<std::size_t>(i)]);
        ASSERT_EQ(entry.read, 1);
        ASSERT_EQ(entry.role, Role::Read);
        // A missing value would turn into -1, which no byte can equal, so it cannot pass as a
        // stored one.
        ASSERT_EQ(history.valuesOf(entry.address), QList<qint32>{entry.value.value_or(-1)});
    }
}

// The count is of asks and not of distinct addresses: the failed ask for kC and its repeat are
// two, so the last two are kC and kC. A count beyond the four asks gives them all, in the order
// they were sent.
TEST(AskHistory, tellsTheAddressesAskedLastRetriesAndGuardsIncludedTheNewestLast) {
    AskHistory history;
    history.add({valued(kA, 1), valued(kB, 2), voided(kC, AskFault::NoReply), valued(kC, 3)},
                {Role::Guard, Role::Guard, Role::Read}, 2);
    const struct {
        int count;
        QList<qint32> expected;
    } cases[] = {
        {0, {}},
        {1, {kC}},
        {2, {kC, kC}},
        {3, {kB, kC, kC}},
        {4, {kA, kB, kC, kC}},
        {10, {kA, kB, kC, kC}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.count);
        EXPECT_EQ(history.lastAsked(test.count), test.expected);
    }
    // With no asks at all, a count above zero gives an empty list as well.
    EXPECT_TRUE(AskHistory().lastAsked(2).isEmpty());
}

} // namespace
