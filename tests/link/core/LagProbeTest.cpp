// The check that replies keep to the addresses asked, against benches that
// answer late in each way it guards against: the first read and the check's
// own passes are both made on the bench, as a read does.
#include "LagProbe.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

using verification::LagProbe;

// How a bench answers a run of asks: the values it gives, one per ask, for
// an EEPROM holding `truth`. `before` is what was asked before the run.
using Bench = std::function<QList<qint32>(const QList<qint32>& asks, const QList<qint32>& before,
                                          const image::EepromImage& truth)>;

qint32 valueOf(const image::EepromImage& truth, qint32 address) {
    return truth[static_cast<std::size_t>(address - image::kFirstAddress)];
}

// Each reply the value of the address asked `behind` asks before.
Bench lateByAsks(int behind) {
    return [behind](const QList<qint32>& asks, const QList<qint32>& before,
                    const image::EepromImage& truth) {
        const QList<qint32> all = before + asks;
        QList<qint32> values;
        for (qsizetype i = before.size(); i < all.size(); ++i)
            values.append(i >= behind ? valueOf(truth, all[i - behind]) : 0xFF);
        return values;
    };
}

// Each reply the value of the address asked before the one asked, until
// another is asked.
QList<qint32> lateByAnAddress(const QList<qint32>& asks, const QList<qint32>& before,
                              const image::EepromImage& truth) {
    const QList<qint32> all = before + asks;
    QList<qint32> values;
    for (qsizetype i = before.size(); i < all.size(); ++i) {
        qint32 value = 0xFF;
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (all[j] != all[i]) {
                value = valueOf(truth, all[j]);
                break;
            }
        }
        values.append(value);
    }
    return values;
}

QList<qint32> inTime(const QList<qint32>& asks, const QList<qint32>&,
                     const image::EepromImage& truth) {
    QList<qint32> values;
    for (qint32 address : asks)
        values.append(valueOf(truth, address));
    return values;
}

QList<qint32> everyAddress() {
    QList<qint32> addresses;
    for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address)
        addresses.append(address);
    return addresses;
}

// The first read in address order on the bench, then the check's passes.
std::optional<bool> checkOn(const Bench& bench, const image::EepromImage& truth) {
    const QList<qint32> order = everyAddress();
    const QList<qint32> values = bench(order, {}, truth);
    image::EepromImage firstRead{};
    for (qsizetype i = 0; i < order.size(); ++i)
        firstRead[static_cast<std::size_t>(i)] = values[i];
    const std::optional<QList<qint32>> asks = LagProbe::addressesToAsk(firstRead);
    if (!asks)
        return std::nullopt;
    return LagProbe::repliesKeepToTheirAddresses(*asks, bench(*asks, order, truth), firstRead);
}

image::EepromImage erasedWithBytes(const QList<std::pair<qint32, qint32>>& bytes) {
    image::EepromImage read = image::filledImage(0xFF);
    for (const auto& [address, value] : bytes)
        read[static_cast<std::size_t>(address - image::kFirstAddress)] = value;
    return read;
}

image::EepromImage counting() {
    image::EepromImage read{};
    for (int i = 0; i < image::kImageSize; ++i)
        read[static_cast<std::size_t>(i)] = i % 256;
    return read;
}

image::EepromImage alternating() {
    image::EepromImage read{};
    for (int i = 0; i < image::kImageSize; ++i)
        read[static_cast<std::size_t>(i)] = i % 2 ? 0x55 : 0xAA;
    return read;
}

TEST(LagProbe, passesABenchThatAnswersInTimeAndCatchesEveryWayOfAnsweringLate) {
    const struct {
        const char* name;
        image::EepromImage truth;
    } images[] = {
        {"one lone byte", erasedWithBytes({{0xF010, 1}})},
        {"lone bytes", erasedWithBytes({{0xF010, 1}, {0xF050, 2}, {0xF7F0, 3}})},
        {"lone byte near the end", erasedWithBytes({{0xF7FD, 1}})},
        {"lone byte at the start", erasedWithBytes({{0xF000, 1}})},
        {"counting", counting()},
        {"alternating", alternating()},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        EXPECT_EQ(checkOn(inTime, image.truth), true);
        EXPECT_EQ(checkOn(lateByAsks(1), image.truth), false);
        EXPECT_EQ(checkOn(lateByAsks(2), image.truth), false);
        EXPECT_EQ(checkOn(lateByAnAddress, image.truth), false);
    }
}

TEST(LagProbe, findsNothingToCheckWhenALateFirstReadLostTheOnlyByteThatDiffers) {
    // The byte of the last address would have come after the read's end: the
    // first read is all 0xFF, and no order of asks tells its values apart.
    EXPECT_EQ(checkOn(lateByAsks(1), erasedWithBytes({{0xF7FF, 1}})), std::nullopt);
}

TEST(LagProbe, asksTwoAddressesThreeTimesThenTheFirstAgain) {
    const std::optional<QList<qint32>> asks =
        LagProbe::addressesToAsk(erasedWithBytes({{0xF010, 1}}));
    ASSERT_TRUE(asks);
    ASSERT_EQ(asks->size(), 9);
    const qint32 first = asks->first();
    const qint32 second = asks->at(3);
    EXPECT_NE(first, second);
    EXPECT_EQ(*asks,
              (QList<qint32>{first, first, first, second, second, second, first, first, first}));
}

TEST(LagProbe, hasNothingToAskOfAnImageWhoseValuesAreAllAlike) {
    EXPECT_FALSE(LagProbe::addressesToAsk(image::filledImage(0xFF)));
}

TEST(LagProbe, takesOnlyTheFirstReadsValuesEveryTime) {
    const image::EepromImage read = erasedWithBytes({{0xF010, 5}});
    const QList<qint32> asked{0xF010, 0xF020, 0xF010};
    EXPECT_TRUE(LagProbe::repliesKeepToTheirAddresses(asked, {5, 0xFF, 5}, read));
    EXPECT_FALSE(LagProbe::repliesKeepToTheirAddresses(asked, {5, 0xFF, 6}, read));
    EXPECT_FALSE(LagProbe::repliesKeepToTheirAddresses(asked, {5, 0xFF}, read));
}

} // namespace
