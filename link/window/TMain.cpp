/*
 * Builds a fixed-size window and ties its controls to a link session in both directions. User
 * actions go through m_session.enter() to the link or the save flow, and the link answers through
 * the overridden setters, the log and the message boxes. A message box runs its own event loop, so
 * the user can ask to close the window while a handler is still waiting. closeEvent() then only
 * records the request and ends the open boxes; closeIfAskedTo(), run after a handler, closes the
 * window once the link is no longer busy.
 */
#include "TMain.h"

#include "ApplicationTitle.h"
#include "CloseQuestion.h"
#include "PortBoxSelection.h"
#include "PortName.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalBlocker>

// The icon lives in a static library, whose resources are registered by hand.
static void registerIcons() {
    // This function stands outside the anonymous namespace because the macro declares a symbol
    // that must be found at global scope.
    Q_INIT_RESOURCE(icons);
}

namespace {

const QColor kDarkGreen(0, 100, 0);
const QColor kGreen(0, 128, 0);

// The window font; where Segoe UI is missing the system's sans font stands in.
QFont windowFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("Segoe UI"));
    font.setStyleHint(QFont::SansSerif);
    // Pixels rather than points, so that the text keeps its proportion to the layout, whose
    // geometry is in pixels too.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QIcon programIcon() {
    // Has to come before the first ":/icons" path is used, since those paths resolve only once the
    // resources are registered.
    registerIcons();
    QIcon icon;
    // A size added here needs a picture of that name in the resources: 48, for example, asks for
    // marconi-eeprom-48.png.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/marconi-eeprom-%1.png").arg(size), QSize(size, size));
    return icon;
}

constexpr int kWindowFontPixels = 12;

// The one choice the program remembers between runs.
const QString kQuickReadSetting = QStringLiteral("quickRead");
constexpr int kTitleFontPixels = 16;

// The colour a desktop gives the title of a window that is not active: the
// theme's greyed-out text.
QColor inactiveCaptionColour() {
    // A default-constructed QPalette is the application's, so the colour is looked up afresh at
    // each call rather than fixed at start-up.
    return QPalette().color(QPalette::Disabled, QPalette::WindowText);
}

void setTextColour(QWidget* widget, const QColor& colour) {
    // Works on a copy of the widget's own palette, so its other colours stay as they are.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

template <typename Control>
Control* place(QWidget* parent, const char* name, const QRect& geometry) {
    // The parent owns the control and deletes it, which is why the window's plain pointers to its
    // controls are not deleted in its destructor.
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

// Labels keep their left and top and size themselves to their text.
QLabel* placeLabel(QWidget* parent, const char* name, QPoint topLeft, const QString& text) {
    auto* label = place<QLabel>(parent, name, QRect(topLeft, QSize()));
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    // Comes last because it measures the text in the format set above; the empty size given at
    // creation is replaced here.
    label->adjustSize();
    return label;
}

QPushButton* placeButton(QWidget* parent, const char* name, const QRect& geometry,
                         const QString& caption, bool enabled) {
    auto* button = place<QPushButton>(parent, name, geometry);
    button->setText(caption);
    button->setEnabled(enabled);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QComboBox* placeComboBox(QWidget* parent, const char* name, const QRect& geometry) {
    auto* box = place<QComboBox>(parent, name, geometry);
    // Being editable also gives the box a line edit, which connectHandlers() relies on when it
    // connects to cbDevices->lineEdit().
    box->setEditable(true);
    // Typing offers the listed entries; what is typed never becomes one.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

// Both conditions are needed: without a request there is nothing to do, and while a handler is
// still busy the window must outlive it. close() leads back into closeEvent(), so an unsaved read
// still brings up the question there.
void TMain::closeIfAskedTo() {
    if (m_link.closeRequested() && !m_link.busy())
        close();
}

TMain::TMain(LinkSession& session, PortEnumerator enumeratePorts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
    , m_session(session)
    , m_link(session.link())
    , m_enumeratePorts(std::move(enumeratePorts)) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Marconi 2955 Read EEPROM"));
    setWindowIcon(programIcon());
    setFont(windowFont(kWindowFontPixels, false));
    // The frame cannot be dragged to another size; the layout is fixed.
    setFixedSize(kClientWidth, kClientHeight);

    // The controls come first, because the tab order, the connections and the link's calls to this
    // window all use their pointers.
    createControls();
    arrangeTabOrder();
    connectHandlers();
    // From here the session can write to this window. It is attached before FormCreate(), so that
    // what the link shows while starting has somewhere to go.
    m_session.attachView(*this, m_text);
    m_session.setAfterEachHandler([this] { closeIfAskedTo(); });
    FormCreate();
}

TMain::~TMain() {
    // The session is held by reference and outlives the window, so it must let go of it here,
    // while m_text and the controls still exist. Shutting down comes before detaching, so anything
    // reported during it still has a view.
    m_session.shutDown();
    m_session.detachView();
}

void TMain::createControls() {
    Label3 =
        placeLabel(this, "Label3", {62, 8}, QStringLiteral("Marconi 2955 EEPROM via AR488 v0.5"));
    Label3->setFont(windowFont(kTitleFontPixels, true));
    setTextColour(Label3, kDarkGreen);
    // placeLabel() sized the label for the small window font; the larger bold font set since then
    // needs a new measurement, or the text would be cut off.
    Label3->adjustSize();

    Label1 = placeLabel(this, "Label1", {19, 48}, QStringLiteral("Serial port for AR488"));
    cbPorts = placeComboBox(this, "cbPorts", {19, 69, 289, 23});
    btnRefresh = placeButton(this, "btnRefresh", {314, 68, 23, 25}, QStringLiteral("\u21BB"), true);
    btnOpen = placeButton(this, "btnOpen", {343, 68, 59, 25}, QStringLiteral("Open"), true);

    Label2 = placeLabel(this, "Label2", {19, 97}, QStringLiteral("GPIB Devices"));
    cbDevices = placeComboBox(this, "cbDevices", {19, 112, 145, 23});
    cbDevices->setEditText(QStringLiteral("None"));
    // Starts disabled, as do the identify, read and save buttons. Within this class only
    // setButtonEnabled() turns them on; Open is the exception, which FillPortBox() can enable too.
    btnSearchGPIB =
        placeButton(this, "btnSearchGPIB", {170, 111, 75, 25}, QStringLiteral("Search..."), false);
    btnIs2955 = placeButton(this, "btnIs2955", {264, 111, 138, 25},
                            QStringLiteral("Marconi 2955 ?"), false);

    lblFV = placeLabel(this, "lblFV", {134, 150}, QStringLiteral("Firmware version"));
    lblFV->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    lblFV->setFont(windowFont(kTitleFontPixels, true));
    setTextColour(lblFV, inactiveCaptionColour());
    lblFV->adjustSize();

    btnRead =
        placeButton(this, "btnRead", {19, 191, 107, 25}, QStringLiteral("Read EEPROM"), false);
    // Just above Read EEPROM, where nothing else stands.
    chkQuickRead = place<QCheckBox>(this, "chkQuickRead", {19, 168, 107, 19});
    chkQuickRead->setText(QStringLiteral("Quick read"));
    chkQuickRead->setToolTip(QStringLiteral(
        "Asks each address as soon as the one before has answered, then reads every address "
        "again and compares: under a minute instead of 8.5, every byte verified."));
    // Restored before connectHandlers() connects the toggled signal, so loading the setting does
    // not write it straight back. Without a stored setting the box starts unchecked.
    chkQuickRead->setChecked(QSettings().value(kQuickReadSetting, false).toBool());
    btnSaveBin =
        placeButton(this, "btnSaveBin", {139, 191, 75, 25}, QStringLiteral("Save BIN"), false);
    btnSaveHex =
        placeButton(this, "btnSaveHex", {233, 191, 75, 25}, QStringLiteral("Save HEX"), false);
    btnSaveCSV =
        placeButton(this, "btnSaveCSV", {321, 191, 81, 25}, QStringLiteral("Save CSV"), false);

    pbLeidos = place<QProgressBar>(this, "pbLeidos", {8, 232, 402, 26});
    pbLeidos->setRange(0, 100);
    pbLeidos->setValue(0);
    pbLeidos->setTextVisible(false);
    pbLeidos->setFocusPolicy(Qt::NoFocus);

    Memo = place<QPlainTextEdit>(this, "Memo", {8, 264, 402, 74});
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control rather than into the log.
    Memo->setTabChangesFocus(true);

    Label4 =
        placeLabel(this, "Label4", {96, 340}, QStringLiteral("EEPROM backup for the Marconi 2955"));
}

void TMain::arrangeTabOrder() {
    const QList<QWidget*> order{cbPorts,   btnOpen,    cbDevices,  btnSearchGPIB,
                                Memo,      btnRefresh, btnRead,    chkQuickRead,
                                btnIs2955, btnSaveBin, btnSaveHex, btnSaveCSV};
    // Qt needs the pairs linked from front to back, first to second, then second to third; another
    // sequence would not give the same chain. The list differs from the order of creation, which
    // Qt would otherwise follow.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TMain::connectHandlers() {
    // Clicks that use the link are wrapped in m_session.enter() instead of calling it directly. A
    // new handler should do the same, since a postponed close depends on the hook the session runs
    // after handlers.
    connect(btnOpen, &QPushButton::clicked, this,
            [this] { m_session.enter([this] { m_link.btnOpenClick(); }); });
    connect(btnSearchGPIB, &QPushButton::clicked, this,
            [this] { m_session.enter([this] { m_link.btnSearchGPIBClick(); }); });
    connect(btnIs2955, &QPushButton::clicked, this,
            [this] { m_session.enter([this] { m_link.btnIs2955Click(); }); });
    connect(btnRead, &QPushButton::clicked, this,
            [this] { m_session.enter([this] { m_link.btnReadClick(); }); });
    connect(btnRefresh, &QPushButton::clicked, this,
            [this] { m_session.enter([this] { btnRefreshClick(); }); });
    // Only what the user types or chooses: the link's own texts are no news to it.
    connect(cbDevices->lineEdit(), &QLineEdit::textEdited, this,
            [this] { m_session.enter([this] { m_link.cbDevicesChange(); }); });
    // Sent for the user's choices only, and also when the entry picked is the one already current,
    // unlike currentIndexChanged.
    connect(cbDevices, &QComboBox::activated, this,
            [this] { m_session.enter([this] { m_link.cbDevicesChange(); }); });
    // This touches nothing but the stored setting, so it does not pass through the session. The
    // link learns the choice from readChoice().
    connect(chkQuickRead, &QCheckBox::toggled, this,
            [](bool quick) { QSettings().setValue(kQuickReadSetting, quick); });
    using Save = bool (image::SaveFlow::*)(const image::EepromImage&);
    // One handler serves the three formats, with the SaveFlow method to run passed as a member
    // pointer. The inner lambdas copy `save`, because the parameter is gone by the time a click
    // arrives. The document is marked saved only when that method returns true, and a success in
    // one format is enough.
    const auto connectSave = [this](QPushButton* saveButton, Save save) {
        connect(saveButton, &QPushButton::clicked, this, [this, save] {
            m_session.enter([this, save] {
                if ((m_saveFlow.*save)(m_link.document().values()))
                    m_link.document().markSaved();
            });
        });
    };
    connectSave(btnSaveBin, &image::SaveFlow::btnSaveBinClick);
    connectSave(btnSaveHex, &image::SaveFlow::btnSaveHexClick);
    connectSave(btnSaveCSV, &image::SaveFlow::btnSaveCSVClick);
}

void TMain::FormCreate() {
    // The port box is filled before the link starts, so portChoice() can already give the selected
    // port.
    FillPortBox();
    m_link.FormCreate();
}

void TMain::FillPortBox() {
    QList<ports::PortEntry> entries;
    m_enumeratePorts(entries);
    QStringList texts;
    texts.reserve(entries.size());
    for (const ports::PortEntry& entry : entries)
        texts.append(entry.displayText);

    // Replacing the entries keeps the shown text; only a selection changes it.
    const QString shownText = cbPorts->currentText();
    {
        // Clearing and refilling would otherwise send change signals for states that last only
        // until the text is put back.
        const QSignalBlocker blocker(cbPorts);
        cbPorts->clear();
        cbPorts->addItems(texts);
        // Adding entries to an empty box makes Qt select the first one and show its text.
        // Deselecting it and restoring the text undoes that, so a port typed by hand survives a
        // refresh.
        cbPorts->setCurrentIndex(-1);
        cbPorts->setEditText(shownText);
    }
    if (texts.isEmpty())
        return;
    const ports::PortBoxSelection selection = ports::choosePortBoxSelection(entries);
    // A negative index means that no entry is to be selected, and the text restored above stays.
    if (selection.selectedIndex >= 0)
        cbPorts->setCurrentIndex(selection.selectedIndex);
    // Only ever enables: a refresh that finds nothing leaves the button in the state it had.
    if (selection.enableOpen)
        btnOpen->setEnabled(true);
}

void TMain::btnRefreshClick() {
    FillPortBox();
}

void TMain::closeEvent(QCloseEvent* event) {
    // Not busy means that no handler is left on the stack, so the window can go at once. A close
    // postponed earlier arrives here as well, through closeIfAskedTo().
    if (!m_link.busy()) {
        // Eight minutes of reading are not thrown away by one click.
        if (m_link.document().unsaved() && !closeDespiteUnsavedRead(this)) {
            // A close asked for during a pause is declined with it.
            m_link.withdrawCloseRequest();
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    // A handler is pausing: it runs on to its end without its boxes, and the
    // window closes when it has returned.
    m_link.requestClose();
    // The request is recorded first, so a handler that resumes shows no further box. done() merely
    // ends a box's event loop; showModal() removes the box from the list after this function has
    // returned, so the list does not change while it is walked.
    for (const QPointer<QMessageBox>& box : m_openBoxes) {
        if (box)
            box->done(QMessageBox::Ok);
    }
    event->ignore();
}

void TMain::setPortText(const QString& text) {
    cbPorts->setEditText(text);
}

PortChoice TMain::portChoice() const {
    // Hands over the text as shown together with the port name found in it. When no name was
    // found, WindowText::portOpened() leaves the text out of the log.
    const QString text = cbPorts->currentText();
    return {text, ports::portNameFromText(text)};
}

void TMain::setOpenCaption(const QString& caption) {
    btnOpen->setText(caption);
}

QPushButton* TMain::button(LinkButton which) const {
    switch (which) {
    case LinkButton::Open:
        return btnOpen;
    case LinkButton::SearchGpib:
        return btnSearchGPIB;
    case LinkButton::Is2955:
        return btnIs2955;
    case LinkButton::Read:
        return btnRead;
    case LinkButton::SaveBin:
        return btnSaveBin;
    case LinkButton::SaveHex:
        return btnSaveHex;
    case LinkButton::SaveCsv:
        return btnSaveCSV;
    }
    // Reached only for a value outside the cases above; setButtonEnabled() checks for the null.
    // With no default case, compilers can warn about an enumerator that was forgotten.
    return nullptr;
}

void TMain::setButtonEnabled(LinkButton which, bool enabled) {
    if (QPushButton* target = button(which))
        target->setEnabled(enabled);
}

void TMain::setFirmwareCaption(const QString& caption) {
    lblFV->setText(caption);
    // The label does not follow its text by itself; its left edge stays and the width is fitted to
    // the new caption.
    lblFV->adjustSize();
}

void TMain::setFirmwareColour(FirmwareColour colour) {
    // Any value other than Green gives the greyed-out look the caption starts with.
    setTextColour(lblFV, colour == FirmwareColour::Green ? kGreen : inactiveCaptionColour());
}

QString TMain::devicesText() const {
    return cbDevices->currentText();
}

void TMain::setDevicesText(const QString& text) {
    cbDevices->setEditText(text);
}

void TMain::setDevicesList(const QStringList& addresses) {
    // Refills the box the way FillPortBox() does: with "7" shown and 7 and 12 found, the box goes
    // on showing "7" and merely offers both.
    const QSignalBlocker blocker(cbDevices);
    const QString shownText = cbDevices->currentText();
    cbDevices->clear();
    cbDevices->addItems(addresses);
    cbDevices->setCurrentIndex(-1);
    cbDevices->setEditText(shownText);
}

void TMain::setProgress(int percent) {
    // QProgressBar ignores a value outside its range of 0 to 100 and keeps the last one.
    pbLeidos->setValue(percent);
}

ReadChoice TMain::readChoice() const {
    return chkQuickRead->isChecked() ? ReadChoice::Quick : ReadChoice::Paced;
}

void TMain::appendLog(const QString& entry) {
    // Line breaks inside an entry start new lines; the entry itself ends one.
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    QString text = entry;
    // The pattern tries "\r\n" before the single characters, so "a\r\nb" becomes two lines and not
    // three. An entry that ends in a line break leaves an empty line after it.
    text.replace(kLineBreak, QStringLiteral("\n"));
    Memo->appendPlainText(text);
}

void TMain::clearLog() {
    Memo->clear();
}

void TMain::showModal(QMessageBox& box) {
    // The list lets closeEvent() reach a box while exec() blocks here. It can hold several, since
    // events handled during one box may open another.
    m_openBoxes.append(&box);
    box.exec();
    m_openBoxes.removeAll(&box);
}

void TMain::showMessage(QMessageBox::Icon icon, const QString& title, const QString& text) {
    // Once the window is closing, no box is left on the screen.
    if (m_link.closeRequested())
        return;
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    // By default Qt guesses the format, and a text that looks like HTML would be rendered instead
    // of shown as it is.
    box.setTextFormat(Qt::PlainText);
    showModal(box);
}

void TMain::errorBox(const QString& text) {
    showMessage(QMessageBox::Critical, QStringLiteral("Error"), text);
}

void TMain::informationMessage(const QString& text) {
    showMessage(QMessageBox::NoIcon, applicationTitle(QCoreApplication::applicationFilePath()),
                text);
}

// Differs from errorBox() only in its title, which comes from the executable's name instead of the
// fixed "Error".
void TMain::errorDisplay(const QString& text) {
    showMessage(QMessageBox::Critical, applicationTitle(QCoreApplication::applicationFilePath()),
                text);
}
