// The question before a completed read that was never saved is dropped.
#include "CloseQuestion.h"
#include "ModalBoxWatcher.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using guitest::ModalBoxWatcher;

struct AnswerCase {
    const char* name;
    // Runs on the question's box while it is still open, and has to bring about its end.
    std::function<void(QMessageBox&)> answer;
    bool closes;
};

class CloseQuestion : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CloseQuestion, closesOnlyOnAnExplicitYes) {
    QWidget window;
    window.show();
    // The watcher has to exist before the question is asked: the call below returns only once the
    // box has been answered.
    ModalBoxWatcher watcher(GetParam().answer);
    EXPECT_EQ(closeDespiteUnsavedRead(&window), GetParam().closes);

    // Ends the test here if no box was seen, as first() needs a non-empty list.
    ASSERT_EQ(watcher.boxes().size(), 1);
    const guitest::SeenBox& box = watcher.boxes().first();
    EXPECT_EQ(box.text, QStringLiteral("The EEPROM image read has not been saved.\nClose anyway?"));
    EXPECT_EQ(box.title, QStringLiteral("link_window_tests"));
    // Equality, not a flag test, so an additional button would fail too.
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
}

// The row's name becomes part of the test's name, so it has to be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Answers, CloseQuestion,
    ::testing::Values(
        AnswerCase{"yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, true},
        AnswerCase{"no", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, false},
        // No is the default and the escape: a hasty key keeps the image.
        AnswerCase{"enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
        AnswerCase{"escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
                   false}),
    [](const ::testing::TestParamInfo<AnswerCase>& test) { return test.param.name; });

} // namespace
