#pragma once

#include "LinkControls.h"
#include "SimScheduler.h"
#include "WindowSurface.h"
#include "WindowText.h"

#include <QList>
#include <QMap>
#include <QStringList>

// The window as a test sees it: every control's state, the log as the pane
// shows it (in the window's own words for the link's events), and every modal
// box with the time it appeared. A box stays open for a set simulated time
// while events go on being handled, as when a person reads it before clicking
// OK.
class RecordingView : public LinkControls, public WindowSurface {
public:
    enum class BoxKind { Error, Information };
    struct Box {
        qint64 time;
        BoxKind kind;
        QString text;
    };

    explicit RecordingView(SimScheduler& scheduler);

    void setPortText(const QString& text) { m_portText = text; }
    void setModalDuration(qint64 ms) { m_modalDuration = ms; }
    // Boxes shown after this is set close at once, as in a closing window.
    void setBoxesCloseAtOnce(bool atOnce) { m_boxesCloseAtOnce = atOnce; }

    // What the link is told of what happens: the window's words for it.
    LinkEvents& events() { return m_text; }

    PortChoice portChoice() const override;
    void setOpenCaption(const QString& caption) override { m_openCaption = caption; }
    void setButtonEnabled(LinkButton button, bool enabled) override { m_enabled[button] = enabled; }
    void setFirmwareCaption(const QString& caption) override { m_firmwareCaption = caption; }
    void setFirmwareColour(FirmwareColour colour) override { m_firmwareColour = colour; }
    QString devicesText() const override { return m_devicesText; }
    void setDevicesText(const QString& text) override { m_devicesText = text; }
    void setDevicesList(const QStringList& addresses) override { m_devicesList = addresses; }
    void setProgress(int percent) override;
    ReadChoice readChoice() const override { return m_readChoice; }
    void chooseQuickRead(bool quick) {
        m_readChoice = quick ? ReadChoice::Quick : ReadChoice::Paced;
    }
    void appendLog(const QString& entry) override;
    void clearLog() override { m_logLines.clear(); }
    void errorBox(const QString& text) override { showBox(BoxKind::Error, text); }
    void informationMessage(const QString& text) override { showBox(BoxKind::Information, text); }

    bool isEnabled(LinkButton button) const { return m_enabled.value(button); }
    bool modalOpen() const { return m_modalDepth > 0; }
    QString openCaption() const { return m_openCaption; }
    QString firmwareCaption() const { return m_firmwareCaption; }
    FirmwareColour firmwareColour() const { return m_firmwareColour; }
    const QStringList& devicesList() const { return m_devicesList; }
    int progress() const { return m_progress; }
    const QList<int>& progressHistory() const { return m_progressHistory; }
    const QStringList& logLines() const { return m_logLines; }
    const QList<Box>& boxes() const { return m_boxes; }
    QStringList boxTexts(BoxKind kind) const;

private:
    void showBox(BoxKind kind, const QString& text);

    SimScheduler& m_scheduler;
    WindowText m_text{*this};
    QString m_portText;
    QString m_openCaption = QStringLiteral("Open");
    QMap<LinkButton, bool> m_enabled;
    QString m_firmwareCaption = QStringLiteral("Firmware version");
    FirmwareColour m_firmwareColour = FirmwareColour::Inactive;
    QString m_devicesText = QStringLiteral("None");
    QStringList m_devicesList;
    int m_progress = 0;
    ReadChoice m_readChoice = ReadChoice::Paced;
    QList<int> m_progressHistory;
    QStringList m_logLines;
    QList<Box> m_boxes;
    qint64 m_modalDuration = 0;
    int m_modalDepth = 0;
    bool m_boxesCloseAtOnce = false;
};
