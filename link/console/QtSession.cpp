#include "QtSession.h"

#include "ConsoleSession.h"
#include "InterruptNotifier.h"
#include "QtConsolePlatform.h"

#include <QEventLoop>

namespace console {

ExitCode runQtSession(ConsoleText& text, const QString& portText, const ReadOptions& options,
                      ImageHandler onImage) {
    QtConsolePlatform platform;
    ConsoleSession session(platform, text, portText, options, std::move(onImage));
    QEventLoop loop;
    session.setOnFinished([&loop] { loop.quit(); });
    const InterruptNotifier interrupt([&session] { session.interrupt(); });
    session.start();
    if (!session.exitCode())
        loop.exec();
    return *session.exitCode();
}

} // namespace console
