// The program as another user runs it: a fresh process (a forked one would
// inherit the test's painting threads, which do not exist in the child) that
// clicks Open on the port given and writes what the window showed to
// standard output.
#include "FaultOpenClick.h"

#include <QApplication>
#include <QFile>

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << guitest::clickOpen(QString::fromLocal8Bit(argv[1]));
    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly) || output.write(bytes) != bytes.size())
        return 1;
    return 0;
}
