/*
 * Compiles the open project and sends the image to a panel over a serial port. onCompile creates a
 * CCompiler and compileTimer_ advances it one step per tick, copying its GBK log into log_ and the
 * log view. When a compile succeeds, startDownload reads the download settings and hands the
 * compiled buffer to protocol_, whose ticks come from downloadTimer_. openLink, closeLink,
 * sendFrame, setTimerRunning, setControlsEnabled, logChanged and progressChanged change the link,
 * the timer, the controls, the log and the bar. abandon tears everything down and runs from both
 * reject and the destructor.
 */
#include "gui/download/CProjectDownloadDlg.h"

#include "core/app/ProgramFiles.h"
#include "core/io/Files.h"
#include "core/model/ProjectFile.h"
#include "core/styles/StyleLibrary.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/Texts.h"
#include "gui/WindowPlacement.h"
#include "gui/download/CSerialRelay.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace grix::gui {

namespace {

// Used with no parity, 8 data bits and 1 stop bit in openPort.
constexpr int kBaud = 9600;
constexpr int kLinkBufferSize = 512;

// The serial link's own reports: they must not stop the download, so the box
// leaves the window running.
void showLinkError(const QString &text) {
    // The box has no parent and deletes itself when closed. Being non-modal, it blocks neither the
    // dialog nor the timers.
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, QRect geometry) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    // With auto-default off, Enter goes only to the button made default explicitly, the compile
    // button, not to whichever button has focus.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CProjectDownloadDlg::CProjectDownloadDlg(CGRIXDoc &doc, QWidget *parent)
    : QDialog(parent), doc_(doc), reportError_(showLinkError) {
    setObjectName(QStringLiteral("CProjectDownloadDlg"));
    setWindowTitle(QStringLiteral("工程下载"));
    resize(318, 210); // and larger: the log takes the room
    // Centred on the desktop rather than on the main window.
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto *portLabel = new QLabel(QStringLiteral("下载端口:"), this);
    portLabel->setObjectName(QStringLiteral("portLabel"));
    portLabel->setGeometry(15, 20, 54, 14);
    portCombo_ = new QComboBox(this);
    portCombo_->setObjectName(QStringLiteral("portCombo"));
    portCombo_->setGeometry(75, 16, 56, 22);
    portCombo_->setMaxVisibleItems(9);
    compileButton_ = makeButton(this, "compileButton", QStringLiteral("编译下载"), {155, 13, 70, 25});
    compileButton_->setDefault(true);
    closeButton_ = makeButton(this, "2", QStringLiteral("关闭"), {235, 13, 70, 25});
    // The start button takes the compile button's rectangle and is hidden further down.
    startButton_ = makeButton(this, "startButton", QStringLiteral("开始下载"), {155, 13, 70, 25});
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progressBar"));
    progress_->setGeometry(15, 45, 288, 22);
    progress_->setTextVisible(false);
    fillCheck_ = new QCheckBox(QStringLiteral("画面未编辑部分使用空白点阵填充"), this);
    fillCheck_->setObjectName(QStringLiteral("fillCheck"));
    fillCheck_->setGeometry(15, 76, 200, 20);
    logEdit_ = new QPlainTextEdit(this);
    logEdit_->setObjectName(QStringLiteral("downloadLog"));
    logEdit_->setGeometry(15, 100, 288, 100);
    logEdit_->setReadOnly(true);
    logEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logEdit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    systemLibraryButton_ = makeButton(this, "systemLibraryButton", QStringLiteral("内部专用库"), {235, 71, 70, 25});
    // The device behind the chosen port slot, where the hidden fill choice sat.
    portPath_ = new QLabel(this);
    portPath_->setObjectName(QStringLiteral("portPath"));
    // This label takes the rectangle of the fill check, which is hidden below.
    portPath_->setGeometry(15, 76, 215, 20);
    portPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The dialog's size from resize(318, 210) becomes its minimum, and every widget below is added
    // after its geometry has been set.
    auto *growing = new CGrowingLayout(*this);
    growing->add(progress_, CGrowingLayout::Width);
    growing->add(portPath_, CGrowingLayout::Width);
    growing->add(logEdit_, CGrowingLayout::Width | CGrowingLayout::Height);
    for (QWidget *right : {static_cast<QWidget *>(compileButton_), static_cast<QWidget *>(closeButton_),
                           static_cast<QWidget *>(startButton_), static_cast<QWidget *>(systemLibraryButton_)})
        growing->add(right, CGrowingLayout::FollowRight);

    // The compile reads the picture being edited from its header, as saving
    // does; the selection stays as it is.
    storeOrganCount(doc_.project());
    // The device name is kept in GBK, so the comparison is made against the GBK form of the text.
    if (doc_.project().deviceName == gbk("一体化机"))
        systemLibraryButton_->setEnabled(false);

    startButton_->hide();
    // The first kPortSlots entries are numbered slots with no item data. setSerialPorts appends
    // the machine's ports after them, each with its device path as item data.
    for (int n = 1; n <= kPortSlots; ++n)
        portCombo_->addItem(QStringLiteral("COM%1").arg(n));
    setSerialPorts(machineSerialPorts());
    progress_->setRange(0, CDownloadProtocol::kProgressMax);
    progress_->setValue(0);
    loadStyleSizes();
    // The panel's image is never padded with blank dots; the choice stays hidden.
    fillCheck_->setChecked(false);
    fillCheck_->hide();
    // The port is chosen before the combo's signal is connected, so this first choice does not
    // write back to GRIX.INI.
    choosePortFromSettings();
    showPortPath();
    chooseSystemLibraryFromSettings();

    compileTimer_.setInterval(pacing_.compileTick);
    downloadTimer_.setInterval(pacing_.downloadTick);
    connect(&compileTimer_, &QTimer::timeout, this, &CProjectDownloadDlg::onCompileTick);
    // Download ticks go straight to the protocol.
    connect(&downloadTimer_, &QTimer::timeout, this, [this] { protocol_.onTick(); });
    connect(portCombo_, &QComboBox::currentIndexChanged, this, &CProjectDownloadDlg::onPortChanged);
    connect(compileButton_, &QPushButton::clicked, this, &CProjectDownloadDlg::onCompile);
    connect(startButton_, &QPushButton::clicked, this, &CProjectDownloadDlg::onStartDownload);
    connect(closeButton_, &QPushButton::clicked, this, &CProjectDownloadDlg::reject);
    connect(systemLibraryButton_, &QPushButton::clicked, this, &CProjectDownloadDlg::onSystemLibrary);
}

// The port worker is stopped and waited for before the members it uses are destroyed.
CProjectDownloadDlg::~CProjectDownloadDlg() { abandon(); }

void CProjectDownloadDlg::setPacing(const Pacing &pacing) {
    pacing_ = pacing;
    compileTimer_.setInterval(pacing_.compileTick);
    downloadTimer_.setInterval(pacing_.downloadTick);
}

// The size table of the checks comes from the first counted records of each
// style library; a library that cannot be read is reported and stays empty.
void CProjectDownloadDlg::loadStyleSizes() {
    // Messages already reported are remembered here, so a repeated failure is told only once.
    QStringList reported;
    for (StyleKind kind : kStyleKinds) {
        auto records = readStyles(doc_.paths().programDir, kind);
        if (records) {
            styles_.records[static_cast<std::size_t>(kind)] = std::move(*records);
            continue;
        }
        // style.lib unreadable fails every kind alike: say it once.
        const QString message = QString::fromStdString(records.message());
        if (!reported.contains(message)) {
            reported << message;
            doc_.prompter().tell(parentWidget(), message);
        }
    }
}

void CProjectDownloadDlg::setSerialPorts(const std::vector<SerialPortEntry> &ports) {
    // While the list is rebuilt, the blocker keeps onPortChanged from firing and writing the
    // settings. Removing at index kPortSlots repeatedly drops every machine port and keeps the
    // slots.
    const QSignalBlocker quiet(portCombo_);
    while (portCombo_->count() > kPortSlots)
        portCombo_->removeItem(kPortSlots);
    for (const SerialPortEntry &port : ports)
        portCombo_->addItem(port.label(), port.path);
    // The labels are longer than the box: the list opens as wide as they are.
    portCombo_->view()->setMinimumWidth(portCombo_->view()->sizeHintForColumn(0) + 24);
}

void CProjectDownloadDlg::choosePortFromSettings() {
    const std::string &ini = doc_.iniPath();
    // Without GRIX.INI, slot 1 is used. With the file present but no PORT key, 0 is read, and it
    // also maps to the first entry. For example, PORT=3 selects index 2.
    const int port = fileExists(ini) ? ProfileFile(ini).readInt("COMM", "PORT", 0) : 1;
    // A number past the list selects nothing; the download then finds no port.
    const int entry = port < 1 ? 0 : port - 1;
    portCombo_->setCurrentIndex(entry < kPortSlots ? entry : -1);
}

void CProjectDownloadDlg::chooseSystemLibraryFromSettings() {
    const ProgramPaths &paths = doc_.paths();
    // Both files must exist; otherwise systemLibrary_ keeps its initial values.
    if (!fileExists(paths.iniPath) || !fileExists(paths.systemLibPath))
        return;
    GrixSettings settings(paths.iniPath);
    systemLibrary_.index = settings.systemLibraryIndex();
    systemLibrary_.inUse = settings.systemLibraryUsed() != 0;
    if (systemLibrary_.inUse)
        (void)loadSystemItem(paths.systemLibPath, systemLibrary_.index, *systemLibrary_.sets);
}

void CProjectDownloadDlg::onPortChanged(int index) {
    // GRIX.INI keeps a slot number; a port of the machine is chosen each time.
    if (index >= 0 && index < kPortSlots)
        (void)GrixSettings(doc_.iniPath()).setCommPort(index + 1);
    showPortPath();
}

void CProjectDownloadDlg::showPortPath() {
    const int slot = portCombo_->currentIndex();
    QString device;
    // A machine port shows its own path, a slot shows the path from download.ini, and no selection
    // shows the unset text.
    if (slot >= kPortSlots) {
        device = portCombo_->itemData(slot).toString();
    } else if (slot >= 0) {
        // download.ini names the device of each slot (read again: it may have changed).
        if (auto settings = loadDownloadSettings(doc_.paths().programDir, systemSerialDevices()))
            device = QString::fromStdString(settings->portPaths[static_cast<std::size_t>(slot)]);
    }
    portPath_->setText(QStringLiteral("端口设备: ") + (device.isEmpty() ? QStringLiteral("(未设定)") : device));
}

void CProjectDownloadDlg::onSystemLibrary() {
    CSysLibDlg dlg(doc_.paths().systemLibPath, systemLibrary_, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The values written are those held in systemLibrary_ after the accepted dialog.
    GrixSettings settings(doc_.iniPath());
    (void)settings.setSystemLibraryUsed(systemLibrary_.inUse ? 1 : 0);
    (void)settings.setSystemLibraryIndex(systemLibrary_.index);
}

void CProjectDownloadDlg::onCompile() {
    // Clicks are ignored while a compile or a download is running.
    if (compileTimer_.isActive() || protocol_.running())
        return;
    CompileOptions options;
    options.styles = styles_;
    if (systemLibrary_.inUse)
        options.systemGlyphs = systemLibrary_.sets;
    options.deviceIndex = doc_.deviceIndex;
    options.listingPath = doc_.paths().downloadPath;
    // Each compile replaces the previous compiler, so buffer(), image() and succeeded() always
    // describe the latest compile.
    compiler_ = std::make_unique<CCompiler>(doc_.project(), std::move(options));
    compiler_->start();
    // The compile button is re-enabled when the steps end; the start button is enabled only after
    // a successful compile.
    compileButton_->setEnabled(false);
    startButton_->setEnabled(false);
    log_ = compiler_->log().gbk();
    showLog();
    compileTimer_.start();
}

void CProjectDownloadDlg::onCompileTick() {
    if (!compiler_) {
        compileTimer_.stop();
        return;
    }
    // The compile runs one step per tick, so the window stays responsive while the log grows.
    const bool more = compiler_->step();
    log_ = compiler_->log().gbk();
    showLog();
    if (more)
        return;
    compileTimer_.stop();
    compileButton_->setEnabled(true);
    // Emitted after every finished compile, failed or not.
    emit doc_.compiled();
    if (!compiler_->succeeded())
        return;
    startButton_->setEnabled(true);
    // A listing that could not be written is told, and the download still starts.
    if (const Status &listing = compiler_->listingWritten(); !listing)
        doc_.prompter().tell(this, QString::fromStdString(listing.message()));
    // A successful compile starts the download at once.
    startDownload();
}

void CProjectDownloadDlg::onStartDownload() {
    // Only a compiled image is ever sent.
    if (compiler_ && compiler_->succeeded() && !compileTimer_.isActive() && !protocol_.running())
        startDownload();
}

void CProjectDownloadDlg::startDownload() {
    // The settings are read again at each start. On failure, the message is appended to the log
    // and nothing is sent.
    auto settings = loadDownloadSettings(doc_.paths().programDir, systemSerialDevices());
    if (!settings) {
        // Without the installation's burn constant no panel would keep the image.
        appendLog("\r\n" + settings.message());
        showLog();
        return;
    }
    settings_ = std::move(*settings);
    DownloadOptions options;
    options.burnConstant = settings_->burnConstant;
    options.replyPaced = pacing_.replyPaced;
    // The protocol's log starts from the compile log, so the download's lines continue it.
    protocol_.log() = log_;
    const auto &buffer = compiler_->buffer();
    // The whole buffer is passed, together with the length of the image inside it.
    protocol_.startDownload(std::span(buffer.data(), buffer.size()), static_cast<std::size_t>(compiler_->imageLength()),
                            options);
}

void CProjectDownloadDlg::reject() {
    // Stopping the timers and the worker first means no tick or byte reaches the dialog while it
    // closes.
    abandon();
    QDialog::reject();
}

void CProjectDownloadDlg::abandon() {
    // The order matters: compile ticks stop, the protocol ends silently, download ticks stop, and
    // the relay closes so no more bytes reach the protocol, before the worker is stopped.
    compileTimer_.stop();
    // The exchange ends without a word: the window is going away.
    if (protocol_.running())
        protocol_.stopDownload("");
    downloadTimer_.stop();
    if (relay_)
        relay_->close();
    port_.stopWorker();
    // The worker closes the port on its way out: once it is gone the port is free.
    port_.waitForWorker();
}

bool CProjectDownloadDlg::portOpen() const { return port_.isOpen(); }

std::string CProjectDownloadDlg::image() const { return compiler_ ? compiler_->image() : std::string(); }

// log_ is kept in GBK: text appended here is converted from UTF-8, and showLog converts it back
// for display.
void CProjectDownloadDlg::appendLog(std::string_view utf8) { log_ += utf8ToGbkLossy(utf8); }

void CProjectDownloadDlg::showLog() {
    QString text = gbkDisplay(log_);
    // CRLF pairs become single line breaks, and the view then scrolls to the newest line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    logEdit_->setPlainText(text);
    QScrollBar *bar = logEdit_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool CProjectDownloadDlg::openLink() {
    // linkProblem_ is filled only when opening the port or starting its worker fails. It stays
    // empty when there are no settings, no selection or no device.
    linkProblem_.clear();
    const int slot = portCombo_->currentIndex();
    if (!settings_ || slot < 0)
        return false;
    // A slot takes its device from download.ini, and a machine port takes its device from the item
    // data.
    const std::string device = slot < kPortSlots ? settings_->portPaths[static_cast<std::size_t>(slot)]
                                                 : portCombo_->itemData(slot).toString().toStdString();
    if (device.empty())
        return false;
    // Any earlier relay is closed before a new one replaces it.
    if (relay_)
        relay_->close();
    relay_ = CSerialRelay::create(
        this, [this](std::uint8_t byte) { protocol_.onByte(byte); },
        [this](const std::string &text) {
            if (reportError_)
                reportError_(QString::fromStdString(text));
        });
    // Slots pass their 1-based number and machine ports pass 0. If either step fails, the relay
    // and the worker are torn down again before false is returned.
    if (port_.openPort(relay_->owner(), slot < kPortSlots ? slot + 1 : 0, device, kBaud, 'N', 8, 1,
                       kEvRxChar | kEvRxFlag, kLinkBufferSize) &&
        port_.startWorker())
        return true;
    linkProblem_ = port_.openProblem();
    relay_->close();
    port_.stopWorker();
    port_.waitForWorker();
    return false;
}

void CProjectDownloadDlg::closeLink() {
    if (relay_)
        relay_->close();
    port_.stopWorker();
    port_.waitForWorker();
}

void CProjectDownloadDlg::sendFrame(std::span<const std::uint8_t> frame) {
    // The frame's bytes are handed to the port exactly as given.
    port_.writeBytes(frame.data(), frame.size());
}

void CProjectDownloadDlg::setTimerRunning(bool running) {
    if (running)
        downloadTimer_.start();
    else
        downloadTimer_.stop();
    // Until the panel answers there is nothing to count: the bar shows that
    // the download is busy instead of standing still.
    if (running && protocol_.progress() == 0)
        progress_->setRange(0, 0);
    else if (!running)
        progress_->setRange(0, CDownloadProtocol::kProgressMax);
}

void CProjectDownloadDlg::setControlsEnabled(bool enabled) {
    portCombo_->setEnabled(enabled);
    compileButton_->setEnabled(enabled);
    startButton_->setEnabled(enabled);
}

void CProjectDownloadDlg::logChanged() {
    log_ = protocol_.log();
    showLog();
}

void CProjectDownloadDlg::progressChanged(int position) {
    // The first nonzero position brings back the counted range that setTimerRunning replaced with
    // the busy indicator.
    if (position > 0)
        progress_->setRange(0, CDownloadProtocol::kProgressMax);
    progress_->setValue(position);
}

} // namespace grix::gui
