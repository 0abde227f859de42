// The whole proof of an image read, on benches modelled at the level of asks:
// replies that lag one or two asks behind over a stretch of addresses or of
// asks, values that flip when asked again soon, flaky cells. Each proof gives
// the instrument's image or refuses, never a wrong byte.
#include "VerifyingRead.h"
#include "AddressText.h"
#include "VerificationTestSupport.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace {

using verification::Ask;
using verification::AskFault;
using verification::ReadPlan;
using verification::VerificationObserver;
using verification::VerificationOutcome;
using verification::VerifyingRead;
using Kind = VerificationOutcome::Kind;
using verificationtest::indexOf;
using verificationtest::valueAt;

constexpr qint32 kOdd = 0xF123;
constexpr int kByteValues = 256;

// The reads of a verification in wire order: the first, the check of the
// replies, the second, then the reads again.
constexpr int kFirstRead = 0;
constexpr int kCheck = 1;
constexpr int kSecondRead = 2;
constexpr int kLastRead = VerifyingRead::kMostReadsOfAnAddress;

struct Span {
    qint64 first = 0;
    qint64 last = 0;
    bool contains(qint64 n) const { return first <= n && n <= last; }
};

// Replies that carry the value of the address asked `by` asks before.
struct Lag {
    int by = 1;
    // The addresses whose asks lag; every address when none.
    std::optional<Span> addresses;
    // The reads whose asks lag.
    Span reads{kFirstRead, kLastRead};
    // Within each of those reads, the asks that lag, counted from 0; all when none.
    std::optional<Span> asks;
};

struct FlakyCell {
    qint32 address = kOdd;
    // How many reads give a wrong value; every read when none.
    std::optional<int> wrongReads;
};

// A value asked again within `within` asks comes inverted, during `reads`.
struct Flip {
    int within = 1;
    Span reads{kFirstRead, kLastRead};
    // The addresses that flip; every address when none.
    std::optional<Span> addresses;
};

struct Faults {
    std::optional<Lag> lag;
    std::optional<Flip> flip;
    QList<FlakyCell> flaky;
};

// A bench at the level of asks: each reply follows from the addresses asked
// so far on the wire and what the EEPROM holds.
class AskBench : public VerificationObserver {
public:
    AskBench(const image::EepromImage& truth, Faults faults)
        : m_truth(truth)
        , m_faults(std::move(faults)) {}

    std::optional<QList<Ask>> readEach(const QList<qint32>& addresses) {
        QList<Ask> asks;
        for (qint32 address : addresses)
            asks.append({address, reply(address, asks.size()), AskFault::None});
        return asks;
    }

    // The first read, in address order.
    QList<Ask> firstRead() { return *readEach(VerifyingRead::everyAddress()); }

    void checkingReplies(const QList<qint32>&) override { m_read = kCheck; }
    void readingAgain(int read, const ReadPlan&) override { m_read = read; }

private:
    qint32 reply(qint32 address, qsizetype askInRead) {
        const qsizetype ask = m_asked.size();
        m_asked.append(address);
        qint32 value = valueAt(m_truth, address);
        if (const std::optional<Lag>& lag = m_faults.lag; lag && lags(*lag, address, askInRead)) {
            if (ask >= lag->by)
                value = valueAt(m_truth, m_asked[ask - lag->by]);
        }
        if (const std::optional<Flip>& flip = m_faults.flip;
            flip && flip->reads.contains(m_read) &&
            (!flip->addresses || flip->addresses->contains(address)) &&
            askedWithin(address, flip->within))
            value = kByteValues - 1 - value;
        const int reads = ++m_reads[indexOf(address)];
        for (const FlakyCell& cell : m_faults.flaky) {
            // Each wrong read a value not given before: the k-th is off by k.
            if (cell.address == address && (!cell.wrongReads || reads <= *cell.wrongReads))
                value = (valueAt(m_truth, address) + reads) % kByteValues;
        }
        return value;
    }

    bool lags(const Lag& lag, qint32 address, qsizetype askInRead) const {
        return lag.reads.contains(m_read) && (!lag.addresses || lag.addresses->contains(address)) &&
               (!lag.asks || lag.asks->contains(askInRead));
    }

    // Whether `address` was asked among the `asks` asks before the newest.
    bool askedWithin(qint32 address, int asks) const {
        for (qsizetype i = m_asked.size() - 2; i >= 0 && i >= m_asked.size() - 1 - asks; --i) {
            if (m_asked[i] == address)
                return true;
        }
        return false;
    }

    image::EepromImage m_truth;
    Faults m_faults;
    QList<qint32> m_asked;
    std::array<int, image::kImageSize> m_reads{};
    int m_read = kFirstRead;
};

// A verification of a read of `truth` made on a bench with `faults`, the
// first read and all, in the order a quick read makes them.
struct Verification {
    AskBench bench;
    VerifyingRead verifying;
    VerificationOutcome outcome;

    Verification(const image::EepromImage& truth, const Faults& faults)
        : bench(truth, faults)
        , verifying(firstReadOn(bench)) {
        outcome = verifying.run(
            [this](const QList<qint32>& addresses) { return bench.readEach(addresses); }, bench);
    }

private:
    static VerifyingRead firstReadOn(AskBench& bench) {
        const QList<Ask> asks = bench.firstRead();
        image::EepromImage values{};
        for (const Ask& ask : asks)
            values[indexOf(ask.address)] = *ask.value;
        return VerifyingRead(values, VerifyingRead::everyAddress(), true, asks);
    }
};

// Verified with the instrument's image, or refused: never a wrong byte.
void expectTheImageOrARefusal(const VerificationOutcome& outcome, const image::EepromImage& truth) {
    if (outcome.kind != Kind::Verified) {
        EXPECT_NE(outcome.kind, Kind::Stopped);
        return;
    }
    for (std::size_t i = 0; i < truth.size(); ++i) {
        ASSERT_EQ(outcome.image[i], truth[i])
            << "verified with a wrong byte at " << std::hex << image::kFirstAddress + i;
    }
}

Lag lagOverAddresses(int by, qint32 first, qint32 count) {
    return {by, Span{first, first + count - 1}, {kFirstRead, kLastRead}, std::nullopt};
}

Lag lagInReads(int by, int firstRead, int lastRead, std::optional<Span> asks = std::nullopt) {
    return {by, std::nullopt, {firstRead, lastRead}, asks};
}

Flip flipWithin(int asks, int firstRead = kFirstRead) {
    return {asks, {firstRead, kLastRead}, std::nullopt};
}

// What must come of a bench.
enum class Expected {
    TheImage,
    ARefusal,
    EitherOfThose,
};

struct Bench {
    const char* name;
    image::EepromImage truth;
    Faults faults;
    Expected expected;
};

QList<Bench> benches() {
    using namespace verificationtest;
    constexpr qint32 kStretch = 0xF400;
    constexpr int kReadsAgain = kSecondRead + 1;
    const FlakyCell settling{kOdd, 2};
    const FlakyCell neverSettling{kOdd, std::nullopt};
    const Expected either = Expected::EitherOfThose;
    return {
        {"aStretchOneBehindRandom",
         randomImage(),
         {lagOverAddresses(1, kStretch, 100), {}, {}},
         Expected::ARefusal},
        {"aStretchTwoBehindRandom",
         randomImage(),
         {lagOverAddresses(2, kStretch, 100), {}, {}},
         Expected::ARefusal},
        {"aStretchOneBehindMostlyErased",
         mostlyErasedImage(),
         {lagOverAddresses(1, kStretch, 100), {}, {}},
         either},
        {"aShortStretchOneBehindAlternating",
         alternatingImage(),
         {lagOverAddresses(1, kStretch, 12), {}, {}},
         either},
        {"aShortStretchTwoBehindThreeValued",
         threeValuedImage(),
         {lagOverAddresses(2, kStretch, 12), {}, {}},
         either},
        {"aLoneAddressTwoBehindRandom",
         randomImage(),
         {lagOverAddresses(2, kOdd, 1), {}, {}},
         either},
        {"oneBehindForAWhileInTheFirstReadThreeValued",
         threeValuedImage(),
         {lagInReads(1, kFirstRead, kFirstRead, Span{500, 599}), {}, {}},
         either},
        {"oneBehindForAWhileInTheFirstReadMostlyErased",
         mostlyErasedImage(),
         {lagInReads(1, kFirstRead, kFirstRead, Span{500, 599}), {}, {}},
         either},
        {"twoBehindForAFewAsksInTheFirstReadRandom",
         randomImage(),
         {lagInReads(2, kFirstRead, kFirstRead, Span{500, 509}), {}, {}},
         either},
        {"twoBehindThroughTheSecondReadThreeValued",
         threeValuedImage(),
         {lagInReads(2, kSecondRead, kSecondRead), {}, {}},
         Expected::ARefusal},
        {"oneBehindForAFewAsksOfTheSecondReadRandom",
         randomImage(),
         {lagInReads(1, kSecondRead, kSecondRead, Span{1000, 1011}), {}, {}},
         either},
        {"oneBehindForAFewAsksOfTheSecondReadMostlyErased",
         mostlyErasedImage(),
         {lagInReads(1, kSecondRead, kSecondRead, Span{1000, 1011}), {}, {}},
         either},
        {"oneBehindWhileReadingAgainAFlakyCellRandom",
         randomImage(),
         {lagInReads(1, kReadsAgain, kLastRead), {}, {settling}},
         either},
        {"twoBehindWhileReadingAgainAFlakyCellThreeValued",
         threeValuedImage(),
         {lagInReads(2, kReadsAgain, kLastRead), {}, {settling}},
         either},
        {"twoBehindEverywhereRandom",
         randomImage(),
         {lagInReads(2, kFirstRead, kLastRead), {}, {}},
         Expected::ARefusal},
        {"flipsWhenAskedAgainWithinThreeAsksRandom",
         randomImage(),
         {{}, flipWithin(3), {}},
         Expected::ARefusal},
        {"flipsWhenAskedAgainWithinAnyReadAfterTheCheckThreeValued",
         threeValuedImage(),
         {{}, flipWithin(3 * image::kImageSize, kSecondRead), {}},
         Expected::ARefusal},
        // The first read gave one value, every later read another: which
        // one the cell holds cannot be told.
        {"aFlakyCellThatSettlesRandom", randomImage(), {{}, {}, {settling}}, Expected::ARefusal},
        {"aFlakyCellThatSettlesAlternating",
         alternatingImage(),
         {{}, {}, {settling}},
         Expected::ARefusal},
        {"aFewCellsThatFlipWhenAskedAgainAfterTheFirstReadRandom",
         randomImage(),
         {{}, Flip{3 * image::kImageSize, {kSecondRead, kLastRead}, Span{kOdd, kOdd + 2}}, {}},
         Expected::ARefusal},
        {"aFlakyCellThatNeverDoesThreeValued",
         threeValuedImage(),
         {{}, {}, {neverSettling}},
         Expected::ARefusal},
    };
}

TEST(VerifyingRead, provesTheImageOfACleanBench) {
    for (const auto& [name, truth] : verificationtest::benchImages()) {
        SCOPED_TRACE(name);
        const Verification verification(truth, {});
        EXPECT_EQ(verification.outcome.kind, Kind::Verified);
        EXPECT_EQ(verification.outcome.image, truth);
        EXPECT_EQ(verification.outcome.reads, 2);
        EXPECT_TRUE(verification.outcome.differed.isEmpty());
    }
}

TEST(VerifyingRead, givesTheInstrumentsImageOrRefusesOnEveryHostileBenchNeverAWrongByte) {
    for (const Bench& bench : benches()) {
        SCOPED_TRACE(bench.name);
        const Verification verification(bench.truth, bench.faults);
        expectTheImageOrARefusal(verification.outcome, bench.truth);
        const bool verified = verification.outcome.kind == Kind::Verified;
        EXPECT_TRUE(bench.expected != Expected::TheImage || verified);
        EXPECT_TRUE(bench.expected != Expected::ARefusal || !verified);
    }
}

TEST(VerifyingRead, refusesASecondReadOneBehindAsUnsteadyWithTheRepliesOutOfStep) {
    const Verification verification(verificationtest::randomImage(),
                                    {lagInReads(1, kSecondRead, kSecondRead), {}, {}});
    const VerificationOutcome& outcome = verification.outcome;
    EXPECT_EQ(outcome.kind, Kind::Unsteady);
    EXPECT_GT(outcome.differed.size(), VerifyingRead::kMostDiffering);
    const QString text = verification.verifying.describe(outcome);
    EXPECT_TRUE(text.startsWith(QStringLiteral("%1 of the 2048 addresses read gave another value "
                                               "the second time (F000, F001, ")
                                    .arg(outcome.differed.size())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("): the replies look out of step with the asks")))
        << text.toStdString();
}

// Cells that never give a value twice, more than a working bench ever has.
QList<FlakyCell> manyFlakyCells() {
    QList<FlakyCell> cells;
    for (qint32 address = 0xF100; address < 0xF100 + 25 * 7; address += 7)
        cells.append({address, std::nullopt});
    return cells;
}

TEST(VerifyingRead, refusesAsUnsteadyTheAddressesOfValuesThatChangeFromOneReadToTheNext) {
    const QList<FlakyCell> cells = manyFlakyCells();
    const Verification verification(verificationtest::randomImage(), {{}, {}, cells});
    const VerificationOutcome& outcome = verification.outcome;
    ASSERT_EQ(outcome.kind, Kind::Unsteady);
    QList<qint32> flaky;
    for (const FlakyCell& cell : cells)
        flaky.append(cell.address);
    EXPECT_EQ(outcome.differed, flaky);
    const QString text = verification.verifying.describe(outcome);
    EXPECT_TRUE(text.startsWith(QStringLiteral("25 of the 2048 addresses read gave another value "
                                               "the second time (F100, F107, F10E, F115, F11C, "
                                               "F123, F12A, F131, and 17 more): the line or the "
                                               "instrument gives values that change from one "
                                               "read to the next.")))
        << text.toStdString();
}

TEST(VerifyingRead, refusesAFlakyCellThatNeverRepeatsAValueNamingItAndItsValues) {
    const image::EepromImage truth = verificationtest::randomImage();
    const Verification verification(truth, {{}, {}, {{kOdd, std::nullopt}}});
    const VerificationOutcome& outcome = verification.outcome;
    ASSERT_EQ(outcome.kind, Kind::NeverAgreed);
    EXPECT_EQ(outcome.unproven, QList<qint32>{kOdd});
    EXPECT_EQ(outcome.reads, VerifyingRead::kMostReadsOfAnAddress);
    // The k-th read of the cell is off by k.
    QStringList values;
    for (int read = 1; read <= VerifyingRead::kMostReadsOfAnAddress; ++read)
        values.append(QString::number((valueAt(truth, kOdd) + read) % kByteValues));
    EXPECT_EQ(verification.verifying.describe(outcome),
              QStringLiteral("F123 never gave the same value twice in 8 reads: %1\n"
                             "1 address could not be proven in 8 reads. Nothing was saved.")
                  .arg(values.join(QStringLiteral(", "))));
}

TEST(VerifyingRead, refusesAFlakyCellWhoseFirstValueNeverComesAgainNamingItsValues) {
    const image::EepromImage truth = verificationtest::randomImage();
    const Verification verification(truth, {{}, {}, {{kOdd, 2}}});
    const VerificationOutcome& outcome = verification.outcome;
    ASSERT_EQ(outcome.kind, Kind::NeverAgreed);
    EXPECT_EQ(outcome.unproven, QList<qint32>{kOdd});
    EXPECT_EQ(outcome.differed, QList<qint32>{kOdd});
    // Two wrong reads, each off by its count, then the true value.
    const qint32 value = valueAt(truth, kOdd);
    QStringList values{QString::number((value + 1) % kByteValues),
                       QString::number((value + 2) % kByteValues)};
    for (int read = 3; read <= VerifyingRead::kMostReadsOfAnAddress; ++read)
        values.append(QString::number(value));
    EXPECT_EQ(verification.verifying.describe(outcome),
              QStringLiteral("F123 gave %1 in 8 reads: its first value never came again, and "
                             "which one it holds cannot be told\n"
                             "1 address could not be proven in 8 reads. Nothing was saved.")
                  .arg(values.join(QStringLiteral(", "))));
}

TEST(VerifyingRead, tellsExactlyTheAddressesWhoseReadsDifferedWithTheValueKept) {
    // Ten addresses inverted in the second read alone: read again, each
    // gives its first value back.
    constexpr qint32 kFirstFlipped = 0xF500;
    const image::EepromImage truth = verificationtest::randomImage();
    const Verification verification(truth, {{},
                                            Flip{3 * image::kImageSize,
                                                 {kSecondRead, kSecondRead},
                                                 Span{kFirstFlipped, kFirstFlipped + 9}},
                                            {}});
    ASSERT_EQ(verification.outcome.kind, Kind::Verified);
    EXPECT_EQ(verification.outcome.image, truth);
    const QStringList lines = verification.verifying.addressesThatDiffered(verification.outcome);
    ASSERT_EQ(lines.size(), 10);
    for (qint32 i = 0; i < 10; ++i) {
        const qint32 address = kFirstFlipped + i;
        const qint32 value = valueAt(truth, address);
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("%1 read %2, %3, %2")
                                            .arg(image::addressText(address))
                                            .arg(value)
                                            .arg(kByteValues - 1 - value)))
            << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(": %1 kept").arg(value)))
            << lines[i].toStdString();
    }
}

// A variant of a bench for the property test: an image of some kind, and
// faults drawn at random.
struct Variant {
    image::EepromImage truth;
    Faults faults;
};

image::EepromImage variantImage(QRandomGenerator& random, quint64 seed) {
    // Images of few values make the proof ask far more: they come less often.
    const int kind = random.bounded(100);
    if (kind < 1)
        return verificationtest::alternatingImage();
    image::EepromImage result{};
    if (kind < 3) {
        for (qint32& value : result)
            value = random.bounded(20) == 0 ? 0x00 : 0xFF;
        return result;
    }
    if (kind < 50) {
        const qint32 values[] = {random.bounded(kByteValues), random.bounded(kByteValues),
                                 random.bounded(kByteValues)};
        for (int i = 0; i < image::kImageSize; ++i)
            result[static_cast<std::size_t>(i)] = values[i % 3];
        return result;
    }
    return verificationtest::eepromImageOf(sim::generateImage(seed));
}

// A stretch of 1 to 60 at a random place in `size`.
Span stretchIn(QRandomGenerator& random, qint64 size) {
    const qint64 length = 1 + random.bounded(60);
    const qint64 first = random.bounded(std::max<qint64>(1, size - length));
    return {first, first + length - 1};
}

std::optional<Lag> variantLag(QRandomGenerator& random) {
    if (random.bounded(10) < 3)
        return std::nullopt;
    Lag lag;
    lag.by = 1 + random.bounded(2);
    if (random.bounded(2) == 0) {
        const Span addresses = stretchIn(random, image::kImageSize);
        lag.addresses =
            Span{image::kFirstAddress + addresses.first, image::kFirstAddress + addresses.last};
        return lag;
    }
    // A read again asks a few dozen times at most.
    const struct {
        Span reads;
        qint64 asks;
    } periods[] = {
        {{kFirstRead, kFirstRead}, image::kImageSize},
        {{kSecondRead, kSecondRead}, image::kImageSize},
        {{kSecondRead + 1, kLastRead}, 40},
        {{kFirstRead, kLastRead}, image::kImageSize},
    };
    const auto& period = periods[random.bounded(4)];
    lag.reads = period.reads;
    lag.asks = stretchIn(random, period.asks);
    return lag;
}

// Values that flip over every address and from the start: the check of the
// replies asks an address three times running.
std::optional<Flip> variantFlip(QRandomGenerator& random) {
    if (random.bounded(10) < 7)
        return std::nullopt;
    const int within[] = {1, 3, 20, 200, 3 * image::kImageSize};
    return flipWithin(within[random.bounded(5)]);
}

QList<FlakyCell> variantFlakyCells(QRandomGenerator& random) {
    QList<FlakyCell> cells;
    const int count = random.bounded(10) < 6 ? 0 : 1 + random.bounded(3);
    for (int i = 0; i < count; ++i) {
        FlakyCell cell{image::kFirstAddress + random.bounded(image::kImageSize), std::nullopt};
        if (random.bounded(4) != 0)
            cell.wrongReads = 1 + random.bounded(4);
        cells.append(cell);
    }
    return cells;
}

Variant variantOf(quint64 seed) {
    QRandomGenerator random(static_cast<quint32>(seed));
    Variant variant{variantImage(random, seed), {}};
    variant.faults.lag = variantLag(random);
    variant.faults.flip = variantFlip(random);
    variant.faults.flaky = variantFlakyCells(random);
    return variant;
}

TEST(VerifyingRead, neverProvesAWrongByteOnHundredsOfRandomBenches) {
    constexpr quint64 kVariants = 200;
    int verified = 0;
    int refused = 0;
    for (quint64 seed = 1; seed <= kVariants; ++seed) {
        SCOPED_TRACE(seed);
        const Variant variant = variantOf(seed);
        const Verification verification(variant.truth, variant.faults);
        expectTheImageOrARefusal(verification.outcome, variant.truth);
        (verification.outcome.kind == Kind::Verified ? verified : refused) += 1;
    }
    // Both ways out are taken: the benches are neither all harmless nor all hopeless.
    EXPECT_GT(verified, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
