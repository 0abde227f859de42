#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

class TMain;

// The program's few options: --port TEXT, --help and --version. Parsing needs
// no application object, so --help works without a display.
class CommandLine {
public:
    // UnknownCommand: a word that is no command, answered before any display is needed.
    enum class Outcome { Run, ShowHelp, ShowVersion, UnknownCommand, Fail };

    CommandLine();

    Outcome parse(const QStringList& arguments);
    // Why parse() failed, for the user.
    QString errorText() const { return m_errorText; }
    std::optional<QString> portText() const;

    // What the options change in the window once it is set up.
    void applyTo(TMain& window) const;

    // Prints the help or the version asked for and ends the program. Needs an
    // application object made from the same arguments.
    [[noreturn]] void printAndExit();

private:
    // --help or --help-all.
    bool asksForHelp() const;

    QCommandLineParser m_parser;
    QCommandLineOption m_portOption;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_versionOption;
    QString m_errorText;
};
