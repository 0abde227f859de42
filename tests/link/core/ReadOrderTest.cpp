// The orders of the reads that prove an image: each address asked where a
// reply one or two asks late would bring another value than its own.
#include "ReadOrder.h"
#include "VerificationTestSupport.h"
#include "VerifyingRead.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using verification::Ask;
using verification::AskFault;
using verification::AskHistory;
using verification::ProvenValues;
using verification::ReadOrder;
using verification::ReadPlan;
using verification::VerifyingRead;
using Role = AskHistory::Role;
using verificationtest::indexOf;
using verificationtest::valueAt;

constexpr qint32 kOdd = 0xF123;

AskHistory firstReadOf(const image::EepromImage& firstRead) {
    AskHistory history;
    history.addFirstRead(firstRead);
    return history;
}

ReadPlan secondOf(const image::EepromImage& firstRead, quint32 seed) {
    return ReadOrder::second(VerifyingRead::everyAddress(), firstRead, firstReadOf(firstRead),
                             seed);
}

QList<qint32> readAsks(const ReadPlan& plan) {
    QList<qint32> reads;
    for (qsizetype i = 0; i < plan.asks.size(); ++i) {
        if (plan.roles[i] == Role::Read)
            reads.append(plan.asks[i]);
    }
    return reads;
}

QList<qint32> sorted(QList<qint32> addresses) {
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

qsizetype guardCount(const ReadPlan& plan) {
    return plan.roles.count(Role::Guard);
}

// The addresses read for their own sake just after an ask (of another
// address) whose first-read value is their own; the history's last asks
// come before the plan's.
QList<qint32> readsAfterTheirOwnValue(const ReadPlan& plan, const AskHistory& history,
                                      const image::EepromImage& firstRead) {
    const QList<qint32> before = history.lastAsked(2);
    const QList<qint32> asked = before + plan.asks;
    QList<qint32> found;
    for (qsizetype i = 0; i < plan.asks.size(); ++i) {
        if (plan.roles[i] != Role::Read)
            continue;
        const qsizetype at = before.size() + i;
        const qint32 address = asked[at];
        for (qsizetype back = 1; back <= 2 && at - back >= 0; ++back) {
            const qint32 neighbour = asked[at - back];
            if (neighbour != address &&
                valueAt(firstRead, neighbour) == valueAt(firstRead, address))
                found.append(address);
        }
    }
    return found;
}

QList<verificationtest::NamedImage> everyKindOfImage() {
    return verificationtest::benchImages() +
           QList<verificationtest::NamedImage>{{"loneByte", verificationtest::loneByte(kOdd, 1)},
                                               {"oneValue", image::filledImage(0xFF)}};
}

TEST(ReadOrderSecond, asksEveryAddressExactlyOnceForItsOwnSake) {
    for (const auto& [name, firstRead] : everyKindOfImage()) {
        SCOPED_TRACE(name);
        const ReadPlan plan = secondOf(firstRead, 2);
        ASSERT_EQ(plan.roles.size(), plan.asks.size());
        EXPECT_EQ(readAsks(plan), plan.addresses);
        EXPECT_EQ(sorted(plan.addresses), VerifyingRead::everyAddress());
    }
}

TEST(ReadOrderSecond, asksOnlyTheAddressesGivenWhenNotAllAreInQuestion) {
    const image::EepromImage firstRead = verificationtest::randomImage();
    const QList<qint32> addresses{0xF010, 0xF011, 0xF400, 0xF7FF};
    const ReadPlan plan = ReadOrder::second(addresses, firstRead, firstReadOf(firstRead), 2);
    EXPECT_EQ(readAsks(plan), plan.addresses);
    EXPECT_EQ(sorted(plan.addresses), addresses);
}

TEST(ReadOrderSecond, needsNoGuardsOnARandomImageWhereEachAddressHasNeighboursOfOtherValues) {
    // With values this many, only the last few addresses of the shuffle could
    // find none left of another value; for these seeds none does.
    const image::EepromImage firstRead = verificationtest::randomImage();
    for (const quint32 seed : {2U, 3U, 4U, 5U}) {
        SCOPED_TRACE(seed);
        const ReadPlan plan = secondOf(firstRead, seed);
        EXPECT_EQ(guardCount(plan), 0);
        EXPECT_EQ(plan.asks.size(), image::kImageSize);
        EXPECT_TRUE(readsAfterTheirOwnValue(plan, firstReadOf(firstRead), firstRead).isEmpty());
    }
}

// The guards just before each address read for its own sake: none or two,
// each of another first-read value than it; every guard is one of them.
void expectGuardsInTwosOfAnotherValue(const ReadPlan& plan, const image::EepromImage& firstRead) {
    qsizetype guards = 0;
    for (qsizetype i = 0; i < plan.asks.size(); ++i) {
        if (plan.roles[i] != Role::Read)
            continue;
        qsizetype before = 0;
        while (i - before - 1 >= 0 && plan.roles[i - before - 1] == Role::Guard) {
            EXPECT_NE(valueAt(firstRead, plan.asks[i - before - 1]),
                      valueAt(firstRead, plan.asks[i]))
                << "ask " << i;
            ++before;
        }
        EXPECT_TRUE(before == 0 || before == 2) << before << " guards before ask " << i;
        guards += before;
    }
    EXPECT_EQ(guards, guardCount(plan));
}

TEST(ReadOrderSecond, asksEachAddressAfterTwoOfOtherValuesPuttingInGuardsWhereTheImageHasNone) {
    for (const auto& [name, firstRead] :
         verificationtest::benchImages() + QList<verificationtest::NamedImage>{
                                               {"loneByte", verificationtest::loneByte(kOdd, 1)}}) {
        SCOPED_TRACE(name);
        const ReadPlan plan = secondOf(firstRead, 2);
        EXPECT_TRUE(readsAfterTheirOwnValue(plan, firstReadOf(firstRead), firstRead).isEmpty());
        expectGuardsInTwosOfAnotherValue(plan, firstRead);
    }
}

// Each address read for its own sake with no guard just before it, after
// the two asks before it; the history's last asks come before the plan's.
QList<QList<qint32>> unguardedReads(const ReadPlan& plan, const AskHistory& history) {
    const QList<qint32> before = history.lastAsked(2);
    const QList<qint32> asked = before + plan.asks;
    QList<QList<qint32>> found;
    for (qsizetype i = 0; i < plan.asks.size(); ++i) {
        if (plan.roles[i] == Role::Read && (i == 0 || plan.roles[i - 1] != Role::Guard))
            found.append(asked.mid(before.size() + i - 2, 3));
    }
    return found;
}

TEST(ReadOrderSecond, guardsEveryErasedAddressOfAnImageWithOneLoneByteWithThatByte) {
    const image::EepromImage firstRead = verificationtest::loneByte(kOdd, 1);
    const AskHistory history = firstReadOf(firstRead);
    const ReadPlan plan = ReadOrder::second(VerifyingRead::everyAddress(), firstRead, history, 2);
    for (qsizetype i = 0; i < plan.asks.size(); ++i) {
        if (plan.roles[i] == Role::Guard) {
            EXPECT_EQ(plan.asks[i], kOdd);
        }
    }
    // Unguarded: the lone byte, and an erased address asked just after its
    // own ask in the first read.
    for (const QList<qint32>& asks : unguardedReads(plan, history)) {
        const qint32 address = asks.last();
        EXPECT_TRUE(address == kOdd || (asks.first() == address && asks[1] == kOdd)) << address;
    }
}

TEST(ReadOrderSecond, guardsMostAddressesOfAnImageOfTwoValues) {
    // Whichever value comes next is that of one of the two asks before it:
    // only the address of one of those can be read with no guards.
    const image::EepromImage firstRead = verificationtest::alternatingImage();
    const AskHistory history = firstReadOf(firstRead);
    const ReadPlan plan = ReadOrder::second(VerifyingRead::everyAddress(), firstRead, history, 2);
    EXPECT_GT(guardCount(plan), image::kImageSize);
    EXPECT_TRUE(readsAfterTheirOwnValue(plan, history, firstRead).isEmpty());
}

TEST(ReadOrderSecond, asksEachAddressOfAnImageOfOneValueOnceWithNoGuards) {
    const ReadPlan plan = secondOf(image::filledImage(0xFF), 2);
    EXPECT_EQ(guardCount(plan), 0);
    EXPECT_EQ(plan.asks, plan.addresses);
}

TEST(ReadOrderSecond, givesTheSameOrderForTheSameSeedAndAnotherForAnother) {
    const image::EepromImage firstRead = verificationtest::randomImage();
    EXPECT_EQ(secondOf(firstRead, 2).asks, secondOf(firstRead, 2).asks);
    EXPECT_NE(secondOf(firstRead, 2).asks, secondOf(firstRead, 3).asks);
}

// An image every address of which is proven but the targets, each of which
// gave `given` in its reads, the first read's value first.
struct Guarded {
    image::EepromImage image;
    AskHistory history;
    ProvenValues proven;

    Guarded(const image::EepromImage& base, const QList<qint32>& targets,
            const QList<qint32>& given)
        : image(base) {
        for (qint32 target : targets)
            image[indexOf(target)] = given.first();
        history.addFirstRead(image);
        for (std::size_t i = 0; i < proven.size(); ++i)
            proven[i] = image[i];
        for (qint32 target : targets)
            proven[indexOf(target)].reset();
        for (qsizetype read = 1; read < given.size(); ++read) {
            QList<Ask> asks;
            for (qint32 target : targets)
                asks.append({target, given[read], AskFault::None});
            history.add(asks, QList<Role>(asks.size(), Role::Read), static_cast<int>(read) + 1);
        }
    }
};

TEST(ReadOrderAgain, asksEachTargetAfterTwoGuardsOfProvenAddressesWhoseValuesItNeverGave) {
    const QList<qint32> targets{0xF100, 0xF101, 0xF102, 0xF200, 0xF201};
    // Each target gave two of the image's three values.
    const Guarded guarded(verificationtest::threeValuedImage(), targets, {0, 40});
    const ReadPlan plan = ReadOrder::again(targets, guarded.proven, guarded.history, 3);
    EXPECT_EQ(sorted(plan.addresses), targets);
    ASSERT_EQ(plan.asks.size(), 3 * targets.size());
    for (qsizetype i = 0; i < plan.asks.size(); i += 3) {
        EXPECT_EQ(plan.roles.mid(i, 3), (QList<Role>{Role::Guard, Role::Guard, Role::Read}));
        for (const qint32 guard : plan.asks.mid(i, 2)) {
            EXPECT_NE(guard, plan.asks[i + 2]);
            EXPECT_EQ(guarded.proven[indexOf(guard)], 80) << "guard " << guard;
        }
    }
}

TEST(ReadOrderAgain, fallsBackOnGuardsThatDifferFromTheValueGivenMostTheNewestAmongEquals) {
    constexpr qint32 kTarget = 0xF300;
    constexpr qint32 kEven = 0xAA;
    constexpr qint32 kOddValue = 0x55;
    // It holds a value the target never gave, but is not proven: no guard.
    constexpr qint32 kUnproven = 0xF301;
    image::EepromImage base = verificationtest::alternatingImage();
    base[indexOf(kUnproven)] = 0x33;
    const struct {
        const char* name;
        QList<qint32> given;
        qint32 guardValue;
    } cases[] = {
        {"given the odd value most", {kOddValue, kEven, kOddValue}, kEven},
        {"given the even value most", {kEven, kOddValue, kOddValue, kEven, kEven}, kOddValue},
        {"given each once, the odd value last", {kEven, kOddValue}, kEven},
        {"given each once, the even value last", {kOddValue, kEven}, kOddValue},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Guarded guarded(base, {kTarget}, test.given);
        guarded.proven[indexOf(kUnproven)].reset();
        EXPECT_TRUE(ReadOrder::hasGuards(kTarget, guarded.proven, guarded.history));
        for (const quint32 seed : {3U, 4U, 5U, 6U}) {
            const ReadPlan plan =
                ReadOrder::again({kTarget}, guarded.proven, guarded.history, seed);
            ASSERT_EQ(plan.asks.size(), 3);
            EXPECT_EQ(plan.asks[2], kTarget);
            for (const qint32 guard : plan.asks.first(2))
                EXPECT_EQ(guarded.proven[indexOf(guard)], test.guardValue) << "guard " << guard;
        }
    }
}

TEST(ReadOrderAgain, asksATargetAloneWhenNoProvenAddressHoldsAValueOtherThanItsOwn) {
    constexpr qint32 kTarget = 0xF300;
    const struct {
        const char* name;
        bool othersProven;
    } cases[] = {
        {"every other address proven to hold the same value", true},
        {"no address proven", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const image::EepromImage erased = image::filledImage(0xFF);
        AskHistory history = firstReadOf(erased);
        history.add({{kTarget, 0xFF, AskFault::None}}, {Role::Read}, 2);
        ProvenValues proven;
        if (test.othersProven)
            proven.fill(0xFF);
        proven[indexOf(kTarget)].reset();
        EXPECT_FALSE(ReadOrder::hasGuards(kTarget, proven, history));
        const ReadPlan plan = ReadOrder::again({kTarget}, proven, history, 3);
        EXPECT_EQ(plan.asks, QList<qint32>{kTarget});
        EXPECT_EQ(plan.roles, QList<Role>{Role::Read});
    }
}

TEST(ReadOrderAgain, neverTakesTheTargetAsItsOwnGuard) {
    constexpr qint32 kTarget = 0xF300;
    // The target alone is proven, to a value it never gave.
    AskHistory history = firstReadOf(image::filledImage(0xFF));
    ProvenValues proven;
    proven[indexOf(kTarget)] = 1;
    EXPECT_FALSE(ReadOrder::hasGuards(kTarget, proven, history));
}

} // namespace
