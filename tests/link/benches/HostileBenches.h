#pragma once

#include "SimConfig.h"
#include "SimImage.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <vector>

// Benches that answer in ways a read could take wrongly: replies that lag
// behind their asks over a stretch of addresses or of time, one or two asks
// late; replies cut, left without their line end, or brought in two lines;
// values that change when asked again soon; flaky cells. Each is a simulated
// adapter and instrument; every read of them must give the instrument's image
// or refuse, never a wrong byte.
namespace hostile {

// What must come of a bench.
enum class Outcome {
    // The instrument's image.
    Exact,
    // A refusal, with nothing kept.
    Refused,
    // Either of those.
    ExactOrRefused,
};

struct Bench {
    const char* name;
    QByteArray image;
    std::function<void(sim::SimConfig&)> fault;
    Outcome outcome;
    // A refusal names this address, when one is given.
    QString refusalNames = {};
};

inline QByteArray imageOf(const std::function<quint8(int)>& byteAt) {
    QByteArray image(sim::kImageSize, '\0');
    for (int i = 0; i < sim::kImageSize; ++i)
        image[i] = static_cast<char>(byteAt(i));
    return image;
}

inline QByteArray alternating() {
    return imageOf([](int i) { return i % 2 ? 0x55 : 0xAA; });
}
inline QByteArray threeValued() {
    return imageOf([](int i) { return static_cast<quint8>((i % 3) * 40); });
}
inline QByteArray randomImage() {
    return sim::generateImage(7);
}
// An erased EEPROM with a zero in about one address of twenty.
inline QByteArray mostlyErased() {
    QRandomGenerator random(11);
    return imageOf([&random](int) { return random.bounded(20) == 0 ? 0x00 : 0xFF; });
}

inline sim::ReplyLag lag(int by, std::vector<sim::Range> addresses, std::vector<sim::Range> reads) {
    sim::ReplyLag replyLag;
    replyLag.by = by;
    replyLag.addresses = std::move(addresses);
    replyLag.reads = std::move(reads);
    return replyLag;
}

inline std::function<void(sim::SimConfig&)> shapeAt(sim::ReplyShape shape, int address) {
    return [shape, address](sim::SimConfig& config) {
        config.replyShape = shape;
        config.replyShapeAddresses = {{address, address}};
    };
}

inline std::function<void(sim::SimConfig&)> shapeEvery(sim::ReplyShape shape, int every) {
    return [shape, every](sim::SimConfig& config) {
        config.replyShape = shape;
        config.replyShapeEvery = every;
    };
}

// A stretch of addresses in the middle of the EEPROM.
constexpr sim::Range kStretch{0xF400, 0xF463};
constexpr sim::Range kShortStretch{0xF400, 0xF40B};
constexpr int kOddAddress = 0xF123;

// `reads`: the reads counted in the first pass, the second and the reads
// again of the read under test (a quick read asks once a read; a paced read
// with the original firmware once a pass).
struct ReadCounts {
    sim::Range firstPass;
    sim::Range secondPass;
    sim::Range readsAgain;
};

inline std::vector<Bench> benches(const ReadCounts& reads) {
    using sim::ReplyShape;
    const auto lagging = [](sim::ReplyLag replyLag) {
        return [replyLag](sim::SimConfig& config) { config.lag = replyLag; };
    };
    const auto flaky = [](std::optional<int> wrongReads) {
        return [wrongReads](sim::SimConfig& config) {
            config.flakyCells = {{kOddAddress, wrongReads}};
        };
    };
    const QString odd = QStringLiteral("F123");
    return {
        {"clean", randomImage(), {}, Outcome::Exact},
        {"aStretchOneBehindAlternating", alternating(), lagging(lag(1, {kStretch}, {})),
         Outcome::Refused},
        {"aStretchOneBehindThreeValued", threeValued(), lagging(lag(1, {kStretch}, {})),
         Outcome::Refused},
        {"aStretchOneBehindRandom", randomImage(), lagging(lag(1, {kStretch}, {})),
         Outcome::Refused},
        {"aStretchOneBehindMostlyErased", mostlyErased(), lagging(lag(1, {kStretch}, {})),
         Outcome::ExactOrRefused},
        {"aShortStretchOneBehindAlternating", alternating(), lagging(lag(1, {kShortStretch}, {})),
         Outcome::ExactOrRefused},
        {"aShortStretchTwoBehindRandom", randomImage(), lagging(lag(2, {kShortStretch}, {})),
         Outcome::ExactOrRefused},
        {"aStretchTwoBehindThreeValued", threeValued(), lagging(lag(2, {kStretch}, {})),
         Outcome::ExactOrRefused},
        {"oneBehindForAWhileInTheFirstPass", threeValued(),
         lagging(lag(1, {}, {{reads.firstPass.first + 500, reads.firstPass.first + 599}})),
         Outcome::ExactOrRefused},
        {"oneBehindForAFewAsksInTheFirstPass", alternating(),
         lagging(lag(1, {}, {{reads.firstPass.first + 500, reads.firstPass.first + 509}})),
         Outcome::ExactOrRefused},
        {"oneBehindThroughTheSecondPass", alternating(), lagging(lag(1, {}, {reads.secondPass})),
         Outcome::Refused},
        {"oneBehindWhileReadingAgain", threeValued(),
         [reads](sim::SimConfig& config) {
             config.flakyCells = {{kOddAddress, 2}};
             config.lag = lag(1, {}, {reads.readsAgain});
         },
         Outcome::ExactOrRefused},
        {"twoBehindEverywhere", randomImage(), lagging(lag(2, {}, {})), Outcome::Refused},
        {"aReplyCutAndFinishedAfterTheVersionAnswer", randomImage(),
         shapeAt(ReplyShape::CutUntilVersion, kOddAddress), Outcome::Refused, odd},
        {"aReplyNowAndThenCutUntilTheVersionAnswer", randomImage(),
         shapeEvery(ReplyShape::CutUntilVersion, 97), Outcome::ExactOrRefused},
        {"aReplyThatNeverEnds", randomImage(), shapeAt(ReplyShape::NoLineEnd, kOddAddress),
         Outcome::Refused, odd},
        {"twoLinesCrForOneAsk", randomImage(), shapeAt(ReplyShape::TwoLinesCr, kOddAddress),
         Outcome::Refused, odd},
        {"twoLinesLfForOneAsk", randomImage(), shapeAt(ReplyShape::TwoLinesLf, kOddAddress),
         Outcome::Refused, odd},
        {"twoLinesNowAndThen", randomImage(), shapeEvery(ReplyShape::TwoLinesCr, 53),
         Outcome::Exact},
        {"aValueThatFlipsWhenAskedAgainSoon", randomImage(),
         [](sim::SimConfig& config) { config.flipWithin = std::chrono::milliseconds(2000); },
         Outcome::Refused},
        // Its first two reads wrong, then the true value: which one the
        // cell holds cannot be told.
        {"aFlakyCellThatSettles", randomImage(), flaky(2), Outcome::Refused, odd},
        {"aFlakyCellThatNeverDoes", randomImage(), flaky(std::nullopt), Outcome::Refused, odd},
    };
}

} // namespace hostile
