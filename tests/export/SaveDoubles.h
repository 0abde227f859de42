#pragma once

#include "EepromImage.h"
#include "SaveDialog.h"
#include "SaveFlow.h"
#include "SaveMessages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <ostream>
#include <vector>

// What a dialog showed: the state the save flow had given it when Execute ran.
struct DialogState {
    QString Filter;
    QString DefaultExt;
    QString InitialDir;
    QString FileName;
};

// A save dialog whose user answers from a script: a path to confirm, or nullopt to cancel.
class ScriptedSaveDialog : public image::SaveDialog {
public:
    void answer(std::optional<QString> path) { m_answers.push_back(std::move(path)); }
    bool Execute() override;
    const std::vector<DialogState>& shown() const { return m_shown; }
    DialogState state() const { return {Filter, DefaultExt, InitialDir, FileName}; }

private:
    std::deque<std::optional<QString>> m_answers;
    std::vector<DialogState> m_shown;
};

// Every notice in order, as "info: <text>" or "error: <text>".
class RecordedMessages : public image::SaveMessages {
public:
    void informationMessage(const QString& text) override { m_seen += "info: " + text; }
    void errorDisplay(const QString& text) override { m_seen += "error: " + text; }
    const QStringList& seen() const { return m_seen; }

private:
    QStringList m_seen;
};

// The same pseudo-random image for the same seed: every value of a byte, and values outside it.
image::EepromImage seededImage(unsigned seed);

QByteArray readFile(const QString& path);
// Writes a file the ordinary way, as another program would; fails the test if it cannot.
void writeFile(const QString& path, const QByteArray& content);

// Readable QString values in test failures.
void PrintTo(const QString& text, std::ostream* out);

// The three save buttons, so that one test can run for each.
enum class SaveButton { Bin, Hex, Csv };
std::ostream& operator<<(std::ostream& out, SaveButton button);
void clickSave(image::SaveFlow& flow, SaveButton button, const image::EepromImage& eepromImage);
// The whole file a button writes for an image.
QByteArray fileContentFor(SaveButton button, const image::EepromImage& eepromImage);
// "bin", "hex" or "csv".
QString extensionOf(SaveButton button);
