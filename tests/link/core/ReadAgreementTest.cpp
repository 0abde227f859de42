// --verify's rule: an address is settled once its newest value equals an earlier one.
#include "ReadAgreement.h"

#include <gtest/gtest.h>

namespace {

// An address inside the image, away from both ends. Its index is 0x123, or 291, counted from F000.
constexpr qint32 kAddress = 0xF123;
constexpr std::size_t kIndex = kAddress - image::kFirstAddress;

// Reads `values` at kAddress one after the other; every other address gives
// 7 at each read.
verification::ReadAgreement readsOf(const QList<qint32>& values) {
    // `values` must hold at least one entry, as the first one goes into the image the agreement
    // starts from. For {5, 6, 6} that image holds 5, the whole second read brings 6, and a read of
    // kAddress alone brings the last 6.
    image::EepromImage read = image::filledImage(7);
    read[kIndex] = values.first();
    verification::ReadAgreement agreement(read);
    for (qsizetype i = 1; i < values.size(); ++i) {
        // The second read is whole; the later ones ask kAddress alone.
        QList<qint32> addresses{kAddress};
        QList<qint32> given{values[i]};
        // The second read gives 7 everywhere else, the same as the first, so from then on kAddress
        // is the only address that can be unsettled.
        if (i == 1) {
            addresses.clear();
            given.clear();
            for (qint32 address = image::kFirstAddress; address < image::kEndAddress; ++address) {
                addresses.append(address);
                given.append(address == kAddress ? values[i] : 7);
            }
        }
        agreement.addRead(addresses, given);
    }
    return agreement;
}

TEST(ReadAgreement, settlesAnAddressWhenItsNewestValueEqualsAnEarlierOne) {
    // {5, 6, 5} and {5, 6, 7, 6} settle although the equal values are not neighbours. {999, 999}
    // shows that the mark for a missing value is compared like other values, and {-1, 255} that
    // values are compared whole, not by their low byte.
    const struct {
        QList<qint32> values;
        bool settled;
    } cases[] = {
        {{5}, false},         {{5, 5}, true},     {{5, 6}, false},
        {{5, 6, 6}, true},    {{5, 6, 5}, true},  {{5, 6, 7}, false},
        {{5, 6, 7, 6}, true}, {{999, 999}, true}, {{-1, 255}, false},
    };
    for (const auto& each : cases) {
        const verification::ReadAgreement agreement = readsOf(each.values);
        const QList<qint32> unsettled = agreement.unsettled();
        // Asks for kAddress alone, since after a single read, as in {5}, the rest of the image is
        // unsettled too.
        EXPECT_EQ(unsettled.contains(kAddress), !each.settled) << each.values.size() << " reads";
        EXPECT_EQ(agreement.valuesOf(kAddress), each.values);
        // The image takes the newest value whether or not it is settled: {5, 6, 7} leaves 7.
        EXPECT_EQ(agreement.image()[kIndex], each.values.last());
    }
}

// After one read nothing agrees yet, but just the two addresses passed in are reported, not the
// other 2046.
TEST(ReadAgreement, onlyTheAddressesInQuestionMustSettle) {
    const verification::ReadAgreement agreement(image::filledImage(3), {0xF010, 0xF7FF});
    EXPECT_EQ(agreement.unsettled(), (QList<qint32>{0xF010, 0xF7FF}));
}

// Without a list of addresses the whole image is in question.
TEST(ReadAgreement, afterTheFirstReadNothingIsSettled) {
    const verification::ReadAgreement agreement(image::filledImage(3));
    EXPECT_EQ(agreement.unsettled().size(), image::kImageSize);
}

// One address gets its second value and settles, which leaves 2047. The others keep a history of
// one value; the short read adds nothing to them.
TEST(ReadAgreement, aReadOfSomeAddressesLeavesTheOthersAsTheyWere) {
    image::EepromImage first = image::filledImage(1);
    verification::ReadAgreement agreement(first);
    agreement.addRead({image::kFirstAddress}, {1});
    EXPECT_EQ(agreement.valuesOf(image::kFirstAddress), QList<qint32>({1, 1}));
    EXPECT_EQ(agreement.valuesOf(image::kFirstAddress + 1), QList<qint32>{1});
    EXPECT_EQ(agreement.unsettled().size(), image::kImageSize - 1);
    EXPECT_EQ(agreement.unsettled().first(), image::kFirstAddress + 1);
}

} // namespace
