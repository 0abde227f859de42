// ar488-sim: a simulated GPIB adapter (AR488 or Prologix) with a Marconi 2955
// behind it, on a pseudo-terminal. Prints the device to open, then runs until SIGINT or SIGTERM.

#include "PtyHost.h"
#include "SimArguments.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <unistd.h>

namespace {

using sim::complain;

// Points `linkPath` at the device, replacing an older link but never a file.
bool makeLink(const QString& linkPath, const QString& target) {
    const QByteArray link = QFile::encodeName(linkPath);
    const QFileInfo info(linkPath);
    if (info.isSymLink() && ::unlink(link.constData()) != 0) {
        complain(QStringLiteral("cannot replace the link %1: %2").arg(linkPath, qt_error_string()));
        return false;
    }
    if (::symlink(QFile::encodeName(target).constData(), link.constData()) != 0) {
        complain(QStringLiteral("cannot make the link %1: %2").arg(linkPath, qt_error_string()));
        return false;
    }
    return true;
}

void removeLink(const QString& linkPath, const QString& target) {
    // Only our own link: another simulator may have taken the name since.
    if (QFileInfo(linkPath).symLinkTarget() == target)
        ::unlink(QFile::encodeName(linkPath).constData());
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const auto options = sim::parseSimArguments(argc, argv, exitCode);
    if (!options)
        return exitCode;

    // Blocked before the host's thread starts, so that it inherits the mask
    // and every signal comes to the sigwait() below.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&handled, signal);
    pthread_sigmask(SIG_BLOCK, &handled, nullptr);

    sim::PtyHost host(options->config, options->logPath);
    QString why;
    if (!host.start(&why)) {
        complain(why);
        return 1;
    }
    const QString device = host.slavePath();
    if (!options->linkPath.isEmpty() && !makeLink(options->linkPath, device))
        return 1;
    std::printf("%s\n", qPrintable(device));
    std::fflush(stdout);

    for (;;) {
        int signal = 0;
        if (sigwait(&handled, &signal) != 0)
            break;
        if (signal == SIGUSR1)
            host.triggerFlood();
        else if (signal == SIGUSR2)
            host.vanish();
        else
            break;
    }
    if (!options->linkPath.isEmpty())
        removeLink(options->linkPath, device);
    host.stop();
    return 0;
}
