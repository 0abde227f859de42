// Closing the window: at once when the link is idle; while a handler pauses,
// only once that handler has returned, with no box left behind.
#include "ModalBoxWatcher.h"
#include "PseudoTerminal.h"
#include "QtSerialChannel.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using guitest::control;
using guitest::FakePorts;
using guitest::ModalBoxWatcher;

const QString kConnectFailed =
    QStringLiteral("Could not connect to serial port.\r\nPlease, check settings and try again.");

// The close request is still unset afterwards: an idle window closes directly and has nothing to
// remember for later.
TEST(CloseWindow, closesAtOnceWhenNoHandlerRuns) {
    FakePorts ports;
    guitest::TestWindow window(ports.enumerator());
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.link().closeRequested());
}

// click() runs the handler to its end before it returns. The handler shows the box, the watcher
// calls close() from inside it and is refused, the box goes, the handler returns and the window
// closes. The checks after the click therefore see the final state.
TEST(CloseWindow, whileAHandlerShowsABoxClosesTheBoxAndThenTheWindowWhenTheHandlerReturns) {
    FakePorts ports;
    guitest::TestWindow window(ports.enumerator());
    window.setPortText(QStringLiteral("/nonexistent/ttyGONE"));
    window.show();

    // Both flags start at the opposite of what is expected, so a watcher that never ran fails the
    // test.
    bool closeAccepted = true;
    bool visibleDuringHandler = false;
    ModalBoxWatcher watcher([&](QMessageBox&) {
        closeAccepted = window.close();
        visibleDuringHandler = window.isVisible();
    });
    // Should the box stay open, answer it so the test ends and fails.
    QTimer fallback;
    fallback.setSingleShot(true);
    bool rescued = false;
    QObject::connect(&fallback, &QTimer::timeout, [&] {
        // The cast gives null when no modal widget is active or it is of another kind, so a late
        // tick does nothing.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            rescued = true;
            ModalBoxWatcher::clickOk(*box);
        }
    });
    fallback.start(std::chrono::seconds(5));

    control<QPushButton>(window, "btnOpen")->click();

    EXPECT_EQ(watcher.texts(), QStringList{kConnectFailed});
    // These two were recorded inside the handler; the checks on the link and the window below
    // describe the time after it.
    EXPECT_FALSE(closeAccepted);
    EXPECT_TRUE(visibleDuringHandler);
    EXPECT_FALSE(rescued);
    EXPECT_TRUE(window.link().closeRequested());
    EXPECT_FALSE(window.link().busy());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(CloseWindow, onceAskedForNoFurtherBoxIsShown) {
    FakePorts ports;
    guitest::TestWindow window(ports.enumerator());
    window.setPortText(QStringLiteral("/nonexistent/ttyGONE"));
    window.show();
    ModalBoxWatcher closer([&](QMessageBox&) { window.close(); });
    control<QPushButton>(window, "btnOpen")->click();
    ASSERT_TRUE(window.link().closeRequested());

    // Created after the first box has gone, so its list holds only what the three late calls might
    // show.
    ModalBoxWatcher watcher;
    window.errorBox(QStringLiteral("late error"));
    window.informationMessage(QStringLiteral("late notice"));
    window.errorDisplay(QStringLiteral("late save error"));
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

TEST(CloseWindow, destroyingTheWindowClosesItsPort) {
    guitest::PseudoTerminal terminal;
    ASSERT_TRUE(terminal.isValid());
    FakePorts ports;
    auto window = std::make_unique<guitest::TestWindow>(ports.enumerator());
    window->setPortText(terminal.slavePath());
    control<QPushButton>(*window, "btnOpen")->click();
    // The handler has returned with the port still open, which the rest of the test relies on.
    ASSERT_EQ(window->link().variables().linkState, LinkState::AwaitingAdapter);

    QtSerialChannel other;
    // The refusal shows that the window holds the port exclusively; without it, the success after
    // reset() would prove nothing.
    EXPECT_FALSE(other.open(terminal.slavePath()));
    window.reset();
    EXPECT_TRUE(other.open(terminal.slavePath()));
}

} // namespace
