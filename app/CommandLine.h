#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

class TMain;

// The window's options: --port TEXT, --help (and --help-all) and --version,
// beside the options Qt takes for itself (-platform, -style, ...), which are
// left for the application object. Parsing needs no application object, so
// --help works without a display.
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

    // The help or the version asked for.
    QString helpOrVersionText() const;

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_portOption;
    QCommandLineOption m_helpOption;
    QCommandLineOption m_versionOption;
    QString m_errorText;
};
