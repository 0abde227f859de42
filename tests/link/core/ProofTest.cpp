// Which values a few hand-made reads prove: a value counts only where a reply
// one or two asks late would have brought another one.
#include "Proof.h"
#include "VerificationTestSupport.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

using verification::Ask;
using verification::AskFault;
using verification::AskHistory;
using verification::Proof;
using verification::ProvenValues;
using Role = AskHistory::Role;
using verificationtest::indexOf;

// QMap iterates by key, so the first read asks these five from A to E whatever order a test uses
// later, and the expected lists of unproven addresses must name them in this order too.
constexpr qint32 kA = 0xF000;
constexpr qint32 kB = 0xF001;
constexpr qint32 kC = 0xF002;
constexpr qint32 kD = 0xF003;
constexpr qint32 kE = 0xF004;

// D holds A's value; the others each a value of their own.
const QMap<qint32, qint32> kHeld{{kA, 1}, {kB, 2}, {kC, 3}, {kD, 1}, {kE, 5}};

// One ask as it went out: no value where it was void and asked again.
struct Reply {
    qint32 address = 0;
    // Empty marks a void ask: then() enters it in the history as AskFault::NoReply and gives it no
    // role.
    std::optional<qint32> value;
    Role role = Role::Read;
};

Reply read(qint32 address, qint32 value) {
    return {address, value, Role::Read};
}
Reply guard(qint32 address, qint32 value) {
    return {address, value, Role::Guard};
}
// The role here is only a filler, since then() passes on roles of answered asks alone.
Reply retry(qint32 address) {
    return {address, std::nullopt, Role::Read};
}

// Two addresses at the end of the EEPROM, known and not in question: the
// first read ends with them, so the first asks of the next read come after
// addresses that are proven.
constexpr qint32 kAnchors[] = {0xF7FE, 0xF7FF};

// A few addresses read first in address order, then as each test asks.
class Reads {
public:
    // Starts with no first read, nothing held and no anchors, so the first list given to then()
    // becomes read 1. The candidate test needs this to script every read itself.
    Reads() = default;
    // The default anchor value, 0x70, differs from every value the tests hold, so the anchors can
    // vouch for the first two asks of the second read. The test of a one-value image passes 0xFF
    // instead, because anchors of another value would break the uniformity it is about.
    explicit Reads(const QMap<qint32, qint32>& held, qint32 anchorValue = 0x70)
        : m_held(held)
        , m_known(image::filledImage(0)) {
        QList<Reply> first;
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            first.append(read(it.key(), it.value()));
        for (qint32 anchor : kAnchors) {
            first.append(read(anchor, anchorValue));
            m_known[indexOf(anchor)] = anchorValue;
        }
        // Goes through then() like any other read, which makes it read 1; the caller's next list
        // is read 2.
        then(first);
    }

    // The next read.
    Reads& then(const QList<Reply>& replies) {
        QList<Ask> asks;
        QList<Role> roles;
        for (const Reply& reply : replies) {
            asks.append(
                {reply.address, reply.value, reply.value ? AskFault::None : AskFault::NoReply});
            // Roles are listed for answered asks only, so the list can be shorter than the asks.
            // For example, a void ask of B, guards of B and C and a read of D give four asks but
            // three roles; adding one for the void ask would shift all that follow.
            if (reply.value)
                roles.append(reply.role);
        }
        m_history.add(asks, roles, ++m_reads);
        // Returning the object lets a test chain reads on a temporary. That works because proven()
        // and unproven() hand back values, not references into it.
        return *this;
    }

    // The next read: each address in `order` for its own sake, giving what it holds.
    Reads& inStep(const QList<qint32>& order) {
        QList<Reply> replies;
        // QMap::value() gives 0 for an address that is not held, so an order naming one would
        // quietly script a reply of 0. Name only held addresses here.
        for (qint32 address : order)
            replies.append(read(address, m_held.value(address)));
        return then(replies);
    }

    // The addresses held are in question; the anchors known.
    ProvenValues proven() const {
        // All entries start false, so the anchors stay out of question and are judged by their
        // entries in m_known.
        std::array<bool, image::kImageSize> inQuestion{};
        for (qint32 address : m_held.keys())
            inQuestion[indexOf(address)] = true;
        return Proof::proven(m_history, inQuestion, m_known);
    }

    QList<qint32> unproven() const {
        const ProvenValues values = proven();
        QList<qint32> addresses;
        // The keys come in ascending order, so the result is sorted by address, not by the order
        // of the asks.
        for (qint32 address : m_held.keys()) {
            if (!values[indexOf(address)])
                addresses.append(address);
        }
        return addresses;
    }

    // These two let a test call Proof::proven() itself, with another set of addresses in question
    // or other known values. Both refer into this object, so it must outlive their use unless the
    // result is copied.
    const AskHistory& history() const { return m_history; }
    const image::EepromImage& known() const { return m_known; }

private:
    QMap<qint32, qint32> m_held;
    image::EepromImage m_known{};
    AskHistory m_history;
    int m_reads = 0;
};

// The two addresses holding 1 are kept apart from each other: A follows the anchor's 0x70 and C's
// 3, and D follows E's 5 and B's 2. A reply one or two asks late would therefore show as a
// different value.
TEST(Proof, anInStepSecondReadProvesEachAddressWithItsValue) {
    const ProvenValues proven = Reads(kHeld).inStep({kC, kA, kE, kB, kD}).proven();
    for (auto it = kHeld.cbegin(); it != kHeld.cend(); ++it)
        EXPECT_EQ(proven[indexOf(it.key())], it.value()) << it.key();
}

TEST(Proof, leavesUnprovenAValueThatTheAddressAskedOneOrTwoAsksBeforeHolds) {
    // Only D is lost in the first two orders, though A holds the same 1: the asks before A gave
    // other values, such as C's 3 and E's 5 in the first. In the last order C and E stand between
    // A and D, so a reply two asks late would have brought D a 3.
    const struct {
        const char* name;
        QList<qint32> order;
        QList<qint32> unproven;
    } cases[] = {
        {"D asked just after A", {kB, kC, kE, kA, kD}, {kD}},
        {"D asked two after A", {kB, kC, kA, kE, kD}, {kD}},
        {"D asked three after A, too far for a late reply", {kB, kA, kC, kE, kD}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Reads(kHeld).inStep(test.order).unproven(), test.unproven);
    }
}

// A third read after a second in which A, holding D's value, came just
// before D and left it unproven.
struct ThirdRead {
    const char* name;
    QList<Reply> asks;
    bool dProven;
};

// D has already repeated its value by the second read, but right after A's equal one. Whether it
// is proven now depends on the asks before it in the third read.
ProvenValues afterThirdRead(const ThirdRead& thirdRead) {
    return Reads(kHeld).inStep({kB, kC, kE, kA, kD}).then(thirdRead.asks).proven();
}

TEST(Proof, provesNothingAfterAnAskWhoseValueWasNotItsAddresssProvenOne) {
    const ThirdRead cases[] = {
        {"both guards gave their values", {guard(kB, 2), guard(kC, 3), read(kD, 1)}, true},
        {"the guard just before gave another", {guard(kB, 2), guard(kC, 9), read(kD, 1)}, false},
        {"the guard two before gave another", {guard(kB, 9), guard(kC, 3), read(kD, 1)}, false},
        {"the guard two before gave D's value", {guard(kB, 1), guard(kC, 3), read(kD, 1)}, false},
        {"a guard void and asked again",
         {retry(kB), guard(kB, 2), guard(kC, 3), read(kD, 1)},
         true},
    };
    for (const ThirdRead& test : cases) {
        SCOPED_TRACE(test.name);
        const ProvenValues proven = afterThirdRead(test);
        EXPECT_EQ(proven[indexOf(kD)].has_value(), test.dProven);
        // B and C keep the values their first two reads proved even where their guard gave another
        // one. Such a guard only fails to vouch for D. An empty optional would fail these
        // comparisons as well.
        EXPECT_EQ(proven[indexOf(kB)], 2);
        EXPECT_EQ(proven[indexOf(kC)], 3);
    }
}

TEST(Proof, looksAtTheTwoAsksOfOtherAddressesBeforeARead) {
    // Void asks of D do not count as neighbours. In the third case A was asked four asks before
    // D's answered read, yet it is the second other address back, after B, so its 1 still blocks
    // D. In the first case the two others are B with 2 and C with 3, and D is proven.
    const ThirdRead cases[] = {
        {"a void ask of D just before", {guard(kC, 3), guard(kB, 2), retry(kD), read(kD, 1)}, true},
        {"a guard of D's value just before", {guard(kC, 3), guard(kA, 1), read(kD, 1)}, false},
        // A bench that counts its lag by addresses brings A's value across
        // the asks of D.
        {"a guard of D's value before two void asks of D",
         {guard(kA, 1), guard(kB, 2), retry(kD), retry(kD), read(kD, 1)},
         false},
        {"a guard of D's value before one void ask of D",
         {guard(kA, 1), guard(kB, 2), retry(kD), read(kD, 1)},
         false},
    };
    for (const ThirdRead& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(afterThirdRead(test)[indexOf(kD)].has_value(), test.dProven);
    }
}

// Twelve addresses, each holding a value of its own.
QMap<qint32, qint32> twelveValues() {
    QMap<qint32, qint32> held;
    // The values run from 10 to 21, all different and clear of the anchors' 0x70, so no address is
    // lost to a neighbour holding the same value. What stays unproven comes from the one changed
    // reply.
    for (int i = 0; i < 12; ++i)
        held.insert(image::kFirstAddress + i, 10 + i);
    return held;
}

TEST(Proof, anAddressThatIsNoCandidateTakesAlongTheSixAddressesAskedAfterItAndNoMore) {
    // Each round of vouching reaches two asks further, and there are three.
    const QMap<qint32, qint32> held = twelveValues();
    const QList<qint32> order{0xF003, 0xF007, 0xF000, 0xF009, 0xF001, 0xF004,
                              0xF00B, 0xF002, 0xF006, 0xF00A, 0xF005, 0xF008};
    // Counting positions from 0, a flaky ask at 2 costs positions 3 and 4 their vouching in the
    // first round, 5 and 6 in the second, 7 and 8 in the third. 0xF00A at position 9 is proven
    // again. At 9 only two asks follow, so the loss ends with the read.
    const struct {
        const char* name;
        qsizetype flakyAt;
        QList<qint32> unproven;
    } cases[] = {
        {"third in the read", 2, {0xF000, 0xF009, 0xF001, 0xF004, 0xF00B, 0xF002, 0xF006}},
        {"first in the read", 0, {0xF003, 0xF007, 0xF000, 0xF009, 0xF001, 0xF004, 0xF00B}},
        {"last but two", 9, {0xF00A, 0xF005, 0xF008}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QList<Reply> second;
        for (qint32 address : order)
            second.append(read(address, held.value(address)));
        // A value given for the first time.
        second[test.flakyAt].value = 99;
        QList<qint32> expected = test.unproven;
        // The table lists addresses as they were asked, while unproven() returns them by address.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Reads(held).then(second).unproven(), expected);
    }
}

TEST(Proof, knownAddressesStandWithTheirKnownValueAndVouchForTheOthers) {
    const qint32 kNeverAsked = 0xF100;
    // This has to be a copy: known() refers into a temporary that is gone after this statement.
    image::EepromImage known = Reads(kHeld).known();
    for (auto it = kHeld.cbegin(); it != kHeld.cend(); ++it)
        known[indexOf(it.key())] = it.value();
    known[indexOf(kNeverAsked)] = 0x42;
    // Unlike in Reads::proven(), only D is in question here, so A can be left out of the second
    // read and still stand.
    std::array<bool, image::kImageSize> onlyD{};
    onlyD[indexOf(kD)] = true;
    // B gives another value than it is known by.
    const struct {
        const char* name;
        QList<Reply> secondRead;
        bool dProven;
    } cases[] = {
        {"B asked three before D", {read(kB, 7), read(kC, 3), read(kE, 5), read(kD, 1)}, true},
        {"B asked just before D", {read(kC, 3), read(kE, 5), read(kB, 7), read(kD, 1)}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Reads reads(kHeld);
        reads.then(test.secondRead);
        const ProvenValues proven = Proof::proven(reads.history(), onlyD, known);
        EXPECT_EQ(proven[indexOf(kD)].has_value(), test.dProven);
        // B's reply of 7 never replaces its known 2. It only spoils D when it falls within the two
        // asks before it; three asks before, C and E vouch instead.
        EXPECT_EQ(proven[indexOf(kB)], 2);
        EXPECT_EQ(proven[indexOf(kNeverAsked)], 0x42);
    }
}

TEST(Proof, provesAnImageReadAsOneValueEverywhereAsItIs) {
    const QMap<qint32, qint32> erased{{kA, 0xFF}, {kB, 0xFF}, {kC, 0xFF}, {kD, 0xFF}, {kE, 0xFF}};
    // With one value everywhere no neighbour can expose a late reply, so the rule about differing
    // values would prove nothing. The uniform image is accepted instead, and an address read only
    // once stays out alone. A single differing reply, even from a guard, ends that acceptance and
    // leaves all five unproven.
    const struct {
        const char* name;
        QList<Reply> secondRead;
        QList<qint32> unproven;
    } cases[] = {
        {"every address read twice",
         {read(kB, 0xFF), read(kC, 0xFF), read(kE, 0xFF), read(kA, 0xFF), read(kD, 0xFF)},
         {}},
        {"D read once only",
         {read(kB, 0xFF), read(kC, 0xFF), read(kE, 0xFF), read(kA, 0xFF)},
         {kD}},
        {"a guard gave another value",
         {read(kB, 0xFF), read(kC, 0xFF), guard(kE, 0), read(kA, 0xFF), read(kD, 0xFF)},
         {kA, kB, kC, kD, kE}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Reads(erased, 0xFF).then(test.secondRead).unproven(), test.unproven);
    }
}

TEST(Proof, takesAsCandidateTheNewestReadAfterTheFirstWhenItRepeatsTheFirst) {
    // Only agreement with the first read counts, not a majority: 5 followed by four reads of 6
    // gives no candidate. An earlier repeat is lost once a newer read differs, as in 5, 5, 6.
    // Guards cannot supply the repeat, and a void ask does not cancel one.
    const struct {
        const char* name;
        QList<QList<Reply>> reads;
        std::optional<qint32> candidate;
    } cases[] = {
        {"the first read alone", {{read(kA, 5)}}, std::nullopt},
        {"two values in the first read alone", {{read(kA, 5), read(kA, 5)}}, std::nullopt},
        {"the second read repeats the first", {{read(kA, 5)}, {read(kA, 5)}}, 5},
        {"the second read differs", {{read(kA, 5)}, {read(kA, 6)}}, std::nullopt},
        {"the third repeats the second",
         {{read(kA, 5)}, {read(kA, 6)}, {read(kA, 6)}},
         std::nullopt},
        {"every read after the first agrees on another value",
         {{read(kA, 5)}, {read(kA, 6)}, {read(kA, 6)}, {read(kA, 6)}, {read(kA, 6)}},
         std::nullopt},
        {"the third repeats the first", {{read(kA, 5)}, {read(kA, 6)}, {read(kA, 5)}}, 5},
        {"the newest is new after two alike",
         {{read(kA, 5)}, {read(kA, 5)}, {read(kA, 6)}},
         std::nullopt},
        {"a guard ask repeating it", {{read(kA, 5)}, {guard(kA, 5)}}, std::nullopt},
        {"a void ask after the repeat", {{read(kA, 5)}, {read(kA, 5), retry(kA)}}, 5},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Reads reads;
        for (const QList<Reply>& replies : test.reads)
            reads.then(replies);
        EXPECT_EQ(Proof::candidate(reads.history(), kA), test.candidate);
    }
}

} // namespace
