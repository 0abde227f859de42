// Every phase takes its replies whole, however the serial poll cut them: the
// search's fallbacks cut at every position, two version replies in one block,
// a value cut where its pass ends.
#include "LinkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using linktest::kSearchTimeOut;
using linktest::writesOf;
using Kind = RecordingView::BoxKind;

// More than a poll: the two parts arrive in two blocks.
constexpr qint64 kApart = 60;

// A search under way, the adapter's answers scripted.
struct CutSearchAnswer {
    CutSearchAnswer() {
        linktest::scriptedToAdapterReady(rig);
        rig.click(LinkButton::SearchGpib);
        writesBefore = rig.channel.writes().size();
    }
    // `text` arrives as two blocks, cut at `at`.
    void replyCut(const QByteArray& text, qsizetype at) {
        rig.channel.injectAt(rig.scheduler.now() + 1, text.left(at));
        rig.channel.injectAt(rig.scheduler.now() + 1 + kApart, text.mid(at));
        rig.scheduler.runFor(2 * kApart + 100);
    }
    void reply(const QByteArray& bytes) { replyCut(bytes, bytes.size()); }
    QByteArray newWire() const { return linktest::wireFrom(rig.channel, writesBefore); }

    LinkRig rig{linktest::scriptedAdapter()};
    qsizetype writesBefore = 0;
};

TEST(CutSearchAnswers, missingParameterCutAnywhereAsksForTheListOnce) {
    const QByteArray answer = "Missing parameter\r\n";
    for (qsizetype at = 1; at < answer.size(); ++at) {
        SCOPED_TRACE(at);
        CutSearchAnswer search;
        search.replyCut(answer, at);
        EXPECT_EQ(writesOf(search.rig.channel, "++fndl all\r\n").size(), 1);
        // Its line end cut from it is no empty list: the search goes on.
        EXPECT_TRUE(search.rig.view.boxes().isEmpty());
        search.replyCut("6\r\n", 1);
        EXPECT_EQ(search.newWire(), "++fndl all\r\n++addr 6\r\n");
        EXPECT_EQ(search.rig.view.devicesText(), QStringLiteral("6"));
    }
}

TEST(CutSearchAnswers, unrecognizedCommandCutAnywhereSaysTheAdapterCannotSearch) {
    const QByteArray answer = "Unrecognized command\r\n";
    for (qsizetype at = 1; at < answer.size(); ++at) {
        SCOPED_TRACE(at);
        CutSearchAnswer search;
        search.replyCut(answer, at);
        EXPECT_TRUE(search.rig.view.logLines().contains(
            QStringLiteral("This adapter cannot search the GPIB bus. Type the instrument's GPIB "
                           "address (1 to 30) into GPIB Devices and click Marconi 2955 ?")));
        EXPECT_FALSE(search.rig.timeOut.isActive());
    }
}

TEST(CutSearchAnswers, anEmptyListCutFromTheListsOwnLineEndStillSaysNobodyListens) {
    for (const QList<QByteArray>& blocks :
         {QList<QByteArray>{"\r", "\n"}, QList<QByteArray>{"\r\n"}}) {
        CutSearchAnswer search;
        search.replyCut("Missing parameter\r\n", 5);
        for (const QByteArray& block : blocks)
            search.reply(block);
        EXPECT_EQ(search.rig.view.boxTexts(Kind::Error), QStringList{kSearchTimeOut});
    }
}

TEST(CutReplies, twoVersionRepliesInOneBlockShowTheVersionOnce) {
    LinkRig rig{linktest::scriptedAdapter()};
    linktest::scriptedToAdapterReady(rig);
    rig.channel.injectAt(rig.scheduler.now() + 1, "6\r\n");
    rig.scheduler.runFor(150);
    // A repeating instrument behind stock firmware: the adapter's own read and
    // the "++read" both bring the version, 5 ms apart, in one poll.
    rig.channel.injectAt(rig.scheduler.now() + 70, "213\r\n213\r\n");
    rig.click(LinkButton::Is2955);
    rig.scheduler.runFor(150);
    EXPECT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    EXPECT_EQ(rig.view.firmwareCaption(), QStringLiteral("Firmware Version: 213"));
    EXPECT_EQ(rig.link.variables().firmwareVersion, 213);
}

// A scripted adapter that answers each write of `command` with `answer`,
// `delayMs` later, as the adapter answers its version query when it has sent
// everything it owed.
qsizetype passesFor(const LinkRig& rig, const QByteArray& pe) {
    return linktest::writesOf(rig.channel, pe).size();
}

TEST(CutReplies, aValueWithoutItsLineEndStandsWhenNothingMoreCameBeforeTheAdapterCaughtUp) {
    LinkRig rig{linktest::scriptedAdapter()};
    linktest::scriptedToInstrumentReady(rig);
    linktest::answerEach(rig, "++ver\r\n", 5, linktest::kAdapterAnswer);
    const qint64 start = rig.scheduler.now();
    rig.channel.injectAt(start + 140, "1");
    // The second pass's reply, once it has been asked for.
    rig.scheduler.at(start + 900, [&] {
        if (passesFor(rig, "PE61441\r\n") == 1)
            rig.channel.injectAt(rig.scheduler.now() + 10, "7\r\n");
    });
    rig.scheduler.at(start + 1500, [&] { rig.link.requestClose(); });
    rig.click(LinkButton::Read);
    EXPECT_EQ(rig.link.document().values()[0], 1);
    EXPECT_EQ(rig.link.document().values()[1], 7);
    EXPECT_EQ(passesFor(rig, "PE61440\r\n"), 1);
}

TEST(CutReplies, aValueWithoutItsLineEndIsAskedAgainWhenMoreCameBeforeTheAdapterCaughtUp) {
    LinkRig rig{linktest::scriptedAdapter()};
    linktest::scriptedToInstrumentReady(rig);
    // The rest of a reply cut by a long gap comes after its first part was
    // taken, and before the adapter's version answer.
    linktest::answerEach(rig, "++ver\r\n", 5, "2\r\n" + linktest::kAdapterAnswer);
    const qint64 start = rig.scheduler.now();
    rig.channel.injectAt(start + 140, "1");
    // The second pass gets its reply whole, just after its fetch.
    const auto answerSecondPass = std::make_shared<std::function<void()>>();
    *answerSecondPass = [&rig, answerSecondPass] {
        if (passesFor(rig, "PE61440\r\n") == 2)
            rig.channel.injectAt(rig.scheduler.now() + 60, "12\r\n");
        else
            rig.scheduler.after(1, *answerSecondPass);
    };
    rig.scheduler.after(1, *answerSecondPass);
    rig.scheduler.at(start + 1700, [&] { rig.link.requestClose(); });
    rig.click(LinkButton::Read);
    EXPECT_EQ(passesFor(rig, "PE61440\r\n"), 2);
    EXPECT_EQ(rig.link.document().values()[0], 12);
    EXPECT_EQ(rig.link.variables().readAddress, 61441);
}

TEST(CutReplies, aValueCutWherePassEndsIsTakenWholeAtItsOwnAddress) {
    LinkRig rig{linktest::scriptedAdapter()};
    linktest::scriptedToInstrumentReady(rig);
    ASSERT_EQ(rig.link.variables().linkState, LinkState::InstrumentReady);
    const qint64 start = rig.scheduler.now();
    // "1" 203 ms into the first pass, the rest 3 ms after the pass's 250 ms.
    rig.channel.injectAt(start + 203, "1");
    rig.channel.injectAt(start + 256, "23\r\n");
    rig.scheduler.at(start + 500,
                     [&] { rig.channel.injectAt(rig.scheduler.now() + 60, "45\r\n"); });
    rig.scheduler.at(start + 1000, [&] { rig.link.requestClose(); });
    rig.click(LinkButton::Read);
    EXPECT_EQ(rig.link.document().values()[0], 123);
    EXPECT_EQ(rig.link.document().values()[1], 45);
    EXPECT_EQ(rig.link.document().values()[2], image::kMissingValue);
}

} // namespace
