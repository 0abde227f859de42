/*
 * Runs one instrument session to its exit code, blocking in a local event loop that the run's
 * finish callback quits.
 */
#include "QtSession.h"

#include "InstrumentRun.h"
#include "InterruptNotifier.h"
#include "LinkSession.h"
#include "PortName.h"
#include "QtLinkPlatform.h"

#include <QEventLoop>

namespace console {

ExitCode runQtSession(ConsoleText& text, const QString& portText, const ReadOptions& options,
                      ImageHandler onImage) {
    QtLinkPlatform platform;
    LinkSession session(platform, ports::initialPortName());
    InstrumentRun run(session, text, {portText, ports::portNameFromText(portText)}, options,
                      std::move(onImage));
    QEventLoop loop;
    run.setOnFinished([&loop] { loop.quit(); });
    const InterruptNotifier interrupt([&run] { run.interrupt(); });
    run.start();
    // A run that ends within start calls quit before exec, where it has no effect: exec would then
    // wait for good.
    if (!run.exitCode())
        loop.exec();
    return *run.exitCode();
}

} // namespace console
