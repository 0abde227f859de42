#pragma once

#include "InstrumentLink.h"
#include "LinkControls.h"
#include "LinkSession.h"
#include "QtSaveDialog.h"
#include "SaveFlow.h"
#include "SaveMessages.h"
#include "SerialPorts.h"
#include "WindowSurface.h"
#include "WindowText.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The program's one window over a session with the instrument: the controls
// that drive the link and show it. The controls carry their names as object
// names too.
class TMain : public QWidget,
              public LinkControls,
              public WindowSurface,
              public image::SaveMessages {
    Q_OBJECT

public:
    using PortEnumerator = std::function<void(QList<ports::PortEntry>&)>;

    static constexpr int kClientWidth = 418;
    static constexpr int kClientHeight = 359;

    // Creating the window runs FormCreate; the window shows the session's link
    // from then on. The ports listed come from `enumeratePorts`: the system's
    // serial ports unless a test gives others.
    explicit TMain(LinkSession& session,
                   PortEnumerator enumeratePorts = ports::EnumerateSerialPorts,
                   QWidget* parent = nullptr);
    ~TMain() override;

    // Puts a text in the port box, as if the user had typed it.
    void setPortText(const QString& text);

    const InstrumentLink& link() const { return m_session.link(); }

    PortChoice portChoice() const override;
    void setOpenCaption(const QString& caption) override;
    void setButtonEnabled(LinkButton button, bool enabled) override;
    void setFirmwareCaption(const QString& caption) override;
    void setFirmwareColour(FirmwareColour colour) override;
    QString devicesText() const override;
    void setDevicesText(const QString& text) override;
    void setDevicesList(const QStringList& addresses) override;
    void setProgress(int percent) override;
    ReadChoice readChoice() const override;
    void appendLog(const QString& entry) override;
    void clearLog() override;
    void errorBox(const QString& text) override;
    // The link's notices and the save buttons' notices alike.
    void informationMessage(const QString& text) override;
    void errorDisplay(const QString& text) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void arrangeTabOrder();
    void connectHandlers();
    void FormCreate();
    void FillPortBox();
    void btnRefreshClick();
    QPushButton* button(LinkButton which) const;
    // A close asked for while a handler paused happens once no handler runs any more.
    void closeIfAskedTo();
    void showModal(QMessageBox& box);
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text);

    LinkSession& m_session;
    InstrumentLink& m_link;
    WindowText m_text{*this};
    PortEnumerator m_enumeratePorts;
    image::QtSaveDialog m_saveDialog{this};
    image::SaveFlow m_saveFlow{m_saveDialog, *this};
    QList<QPointer<QMessageBox>> m_openBoxes;

    // The controls, named as the program's handlers know them.
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* cbPorts = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnOpen = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbDevices = nullptr;
    QPushButton* btnSearchGPIB = nullptr;
    QPushButton* btnIs2955 = nullptr;
    QLabel* lblFV = nullptr;
    QPushButton* btnRead = nullptr;
    QCheckBox* chkQuickRead = nullptr;
    QPushButton* btnSaveBin = nullptr;
    QPushButton* btnSaveHex = nullptr;
    QPushButton* btnSaveCSV = nullptr;
    QProgressBar* pbLeidos = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QLabel* Label4 = nullptr;
};
