// Whole sessions, Open to a saved image, through every adapter firmware and
// every instrument behaviour, and through replies in odd but legal shapes.
#include "ImageFormat.h"
#include "ImageReaders.h"
#include "LinkTestSupport.h"
#include "NewFileWrite.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using linktest::kSearchTimeOut;
using Kind = RecordingView::BoxKind;
using sim::AdapterFirmware;
using sim::ReplyShape;
using sim::SecondRead;
using std::chrono::milliseconds;

// Open, search, identify and read as a person does; an adapter that cannot
// search gets the instrument's address typed in.
void readThroughTheWindowsSteps(LinkRig& rig) {
    // A fatal assertion returns from this helper alone, not from the test that called it, so a
    // failed step here is followed by the caller's image check, which may then fail as well.
    ASSERT_TRUE(rig.openToAdapterReady());
    if (!rig.searchUntilOver())
        rig.typeDevices(QString::number(rig.adapter.config().gpibAddress));
    ASSERT_TRUE(rig.identify());
    ASSERT_TRUE(rig.readWholeEeprom());
    EXPECT_TRUE(rig.view.boxTexts(Kind::Error).isEmpty());
}

// Saves the image as BIN and reads the file back: byte for byte the instrument's.
void expectSavedImageIsTheInstruments(const LinkRig& rig) {
    // The folder is fresh and is deleted with this object, so the path cannot exist yet, as
    // writing a new file requires.
    const QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("image.bin"));
    ASSERT_EQ(image::writeNewFile(
                  path, image::fileContent(image::ImageFormat::Bin, rig.link.document().values()),
                  image::WriteRequests::UntilDone)
                  .status,
              image::WriteStatus::Written);
    const image::ImageReadResult saved = image::readImageFile(path);
    // Stops before the empty optional would be dereferenced below.
    ASSERT_TRUE(saved.image) << saved.error.message().toStdString();
    // The file and the document are both compared with the instrument, so a failure shows whether
    // the read or the save went wrong. Going entry by entry stops at the first difference and
    // names its index.
    for (int i = 0; i < image::kImageSize; ++i) {
        const auto entry = static_cast<std::size_t>(i);
        ASSERT_EQ((*saved.image)[entry], static_cast<quint8>(rig.adapter.image()[i]))
            << "index " << i;
        ASSERT_EQ(rig.link.document().values()[entry], static_cast<quint8>(rig.adapter.image()[i]))
            << "index " << i;
    }
}

struct Bench {
    const char* name;
    AdapterFirmware firmware;
    SecondRead secondRead;
    milliseconds replyDelay;
};

class EveryAdapter : public ::testing::TestWithParam<Bench> {};

TEST_P(EveryAdapter, givesTheExactImageFromOpenToTheSavedFile) {
    sim::SimConfig config;
    config.adapterFirmware = GetParam().firmware;
    config.secondRead = GetParam().secondRead;
    config.replyDelay = GetParam().replyDelay;
    LinkRig rig(config);
    readThroughTheWindowsSteps(rig);
    expectSavedImageIsTheInstruments(rig);
    // Every address was read in one pass: no reply came too late for its own.
    qsizetype passes = 0;
    // One "PE" write is expected per address. The image alone would not show a repeat: an address
    // read again still ends up with the right value but makes the count kImageSize + 1.
    for (const auto& write : rig.channel.writes())
        passes += write.bytes.startsWith("PE") ? 1 : 0;
    EXPECT_EQ(passes, image::kImageSize);
}

// The slow benches hold replies back by 45 ms and must still meet the same count of writes as
// those without a delay.
INSTANTIATE_TEST_SUITE_P(
    Benches, EveryAdapter,
    ::testing::Values(
        Bench{"originalFirmware", AdapterFirmware::Original, SecondRead::Repeat, milliseconds(0)},
        Bench{"stock053Repeat", AdapterFirmware::Stock053, SecondRead::Repeat, milliseconds(0)},
        Bench{"stock053Once", AdapterFirmware::Stock053, SecondRead::Once, milliseconds(0)},
        Bench{"stock053OnceSlow", AdapterFirmware::Stock053, SecondRead::Once, milliseconds(45)},
        Bench{"stock053RepeatSlow", AdapterFirmware::Stock053, SecondRead::Repeat,
              milliseconds(45)},
        Bench{"stock051Repeat", AdapterFirmware::Stock051, SecondRead::Repeat, milliseconds(0)},
        Bench{"stock051Once", AdapterFirmware::Stock051, SecondRead::Once, milliseconds(0)}),
    [](const ::testing::TestParamInfo<Bench>& test) { return test.param.name; });

TEST(StockBus, withTwoListenersOffersBothAndReadsTheFirst) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.secondRead = SecondRead::Once;
    config.otherListeners = {12};
    LinkRig rig(config);
    readThroughTheWindowsSteps(rig);
    // The instrument is at 6 and the other listener at 12. The first address stays in the box,
    // unlike the search tests with two address lines, where the later one does.
    EXPECT_EQ(rig.view.devicesList(), (QStringList{QStringLiteral("6"), QStringLiteral("12")}));
    EXPECT_EQ(rig.view.devicesText(), QStringLiteral("6"));
    expectSavedImageIsTheInstruments(rig);
}

TEST(StockBus, withNobodyOnItSaysSoRightAfterTheSearch) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.instrumentPresent = false;
    LinkRig rig(config);
    ASSERT_TRUE(rig.openToAdapterReady());
    rig.click(LinkButton::SearchGpib);
    const qint64 searched = rig.scheduler.now();
    // The wait allows 10 s, twice the limit checked below, so a box that comes late fails on its
    // time and not on the wait. The assertion also guards first(), which needs a box to be there.
    ASSERT_TRUE(rig.scheduler.runUntil([&] { return !rig.view.boxes().isEmpty(); }, 10'000));
    EXPECT_EQ(rig.view.boxTexts(Kind::Error), QStringList{kSearchTimeOut});
    EXPECT_LT(rig.view.boxes().first().time - searched, 5000);
    EXPECT_FALSE(rig.view.isEnabled(LinkButton::Is2955));
}

TEST(StockBus, anArduinoThatResetsWhenItsPortOpensIsReadWhole) {
    sim::SimConfig config;
    config.adapterFirmware = AdapterFirmware::Stock053;
    config.secondRead = SecondRead::Once;
    // A reset of 1.5 s at the open must not change the outcome: the same steps succeed, without an
    // error box, and the image is exact.
    config.resetOnOpen = milliseconds(1500);
    LinkRig rig(config);
    readThroughTheWindowsSteps(rig);
    expectSavedImageIsTheInstruments(rig);
}

// With every = 1 all replies take the shape; with 7 one in seven does, so shaped and ordinary
// replies meet in one read. The name is a bare pointer, so its text must outlive the case.
struct ShapeCase {
    const char* name;
    ReplyShape shape;
    int every;
};

class ShapedReplies : public ::testing::TestWithParam<ShapeCase> {};

// However a reply is cut or padded, it lands at its own address and nowhere else.
TEST_P(ShapedReplies, neverGlueShiftOrStallTheRead) {
    sim::SimConfig config;
    config.replyShape = GetParam().shape;
    config.replyShapeEvery = GetParam().every;
    LinkRig rig(config);
    readThroughTheWindowsSteps(rig);
    expectSavedImageIsTheInstruments(rig);
}

// Crosses the 10 shapes with the two frequencies into 20 cases. The names are static because the
// cases hold pointers into them and GoogleTest uses the cases after this function has returned.
std::vector<ShapeCase> everyShapeEveryReplyAndOneInSeven() {
    const std::pair<const char*, ReplyShape> shapes[] = {
        {"noLineEnd", ReplyShape::NoLineEnd},
        {"lineEndFirst", ReplyShape::LineEndFirst},
        {"lateLineEnd", ReplyShape::LateLineEnd},
        {"nextPassLineEnd", ReplyShape::NextPassLineEnd},
        {"nulBeforeLineEnd", ReplyShape::NulBeforeLineEnd},
        {"nulAfterLineEnd", ReplyShape::NulAfterLineEnd},
        {"lfOnly", ReplyShape::LfOnly},
        {"crOnly", ReplyShape::CrOnly},
        {"twoReplies", ReplyShape::TwoReplies},
        {"split", ReplyShape::Split},
    };
    static std::vector<std::string> names;
    std::vector<ShapeCase> cases;
    // Needed for the pointers to stay valid: a growing vector moves its strings, and a short
    // string keeps its text inside the object. The room is for a single call; a second would go
    // past 20 and move the names that the first call's cases point to.
    names.reserve(std::size(shapes) * 2);
    for (const auto& [name, shape] : shapes) {
        for (int every : {1, 7}) {
            // The suffix keeps the two cases of a shape apart, as GoogleTest requires unique names
            // within a suite.
            names.push_back(std::string(name) + (every == 1 ? "Always" : "OneInSeven"));
            cases.push_back({names.back().c_str(), shape, every});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapedReplies,
                         ::testing::ValuesIn(everyShapeEveryReplyAndOneInSeven()),
                         [](const ::testing::TestParamInfo<ShapeCase>& test) {
                             return test.param.name;
                         });

} // namespace
