/*
 * Runs a panel simulator in a window: a 100 ms timer advances simulated time by the chosen speed,
 * polls a linked controller, and then redraws the dot screen, the variable table and the log from
 * the panel. Every call into the panel goes through guarded, which refreshes the view on success
 * and, on any exception, drops the panel and reports through onFault. A controller link lives in a
 * CLinkThread: pollController asks for reads, their answers come back queued into polled, and
 * write outcomes come back through onWrite. Keys reach the panel from the on-screen buttons or,
 * through panelKeyName, from the keyboard, and table edits go to the panel's set.
 */
#include "gui/simulator/CSimulatorWnd.h"

#include "core/link/ModbusMaster.h"
#include "gui/simulator/CLinkDlg.h"
#include "gui/simulator/LinkThread.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace grix::gui {

namespace {

// The timer period: each tick advances simulated time by kTickMs times the speed and adds kTickMs
// to the poll counter, whatever the speed.
constexpr int kTickMs = 100;
// While the controller does not answer, each poll waits for the time-out:
// the window asks again only every few seconds so that it stays usable.
constexpr int kRetryMs = 3000;
// The rows of the table that the shown picture does not poll, once a second.
constexpr int kTablePollEvery = 5;
constexpr int kLogHeight = 100; // a few lines of log below the table
// Simulated-time multipliers offered in the speed box: at ×5 each 100 ms tick advances the panel
// by 500 ms.
constexpr int kSpeeds[] = {1, 2, 5, 10, 60};
const QColor kPaper(0xd8, 0xe4, 0xc8); // a panel's lit background
const QColor kInk(0x10, 0x18, 0x10);

// Scales a dot canvas up by `zoom`: each inked dot becomes a zoom×zoom block of `ink` on a `paper`
// background, so a 128×64 canvas at zoom 4 gives a 512×256 image.
QImage toImage(const DotCanvas &c, int zoom, const QColor &paper, const QColor &ink) {
    QImage img(c.width * zoom, c.height * zoom, QImage::Format_RGB32);
    img.fill(paper);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.ink(x, y))
                for (int dy = 0; dy < zoom; ++dy)
                    for (int dx = 0; dx < zoom; ++dx)
                        img.setPixel(x * zoom + dx, y * zoom + dy, ink.rgb());
    return img;
}

// Milliseconds as seconds with one decimal, e.g. 1500 gives "1.5 s".
QString timeText(std::int64_t ms) {
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

} // namespace

QString panelKeyName(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Up:
        return QStringLiteral("∧");
    case Qt::Key_Down:
        return QStringLiteral("∨");
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("ENT");
    case Qt::Key_Escape:
        return QStringLiteral("ESC");
    case Qt::Key_Space:
        return QStringLiteral("SET");
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return QStringLiteral("CLR");
    default:
        // F1 to F12 are named by their offset from Key_F1, so Key_F3 gives "F3"; F5 and every
        // other unlisted key give an empty name.
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12 && qtKey != Qt::Key_F5)
            return QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
        return {};
    }
}

// --- screen ---------------------------------------------------------------

CPanelScreen::CPanelScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("simulatorScreen"));
    // StrongFocus lets the screen take keyboard focus, so keyPressEvent sees the panel keys.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(128, 64);
}

void CPanelScreen::setCanvas(DotCanvas canvas, bool dark) {
    canvas_ = std::move(canvas);
    dark_ = dark;
    update();
}

// Largest whole number of pixels per dot that fits the widget less a 4-pixel border on each side,
// never below 1: a 520×270 widget with a 128×64 canvas gives min(512/128, 262/64) = 4.
int CPanelScreen::zoom() const {
    if (canvas_.width <= 0 || canvas_.height <= 0)
        return 1;
    return std::max(1, std::min((width() - 8) / canvas_.width, (height() - 8) / canvas_.height));
}

QSize CPanelScreen::sizeHint() const {
    // Room for zoom 4 plus the border, with the canvas taken as at least 64×32: a 128×64 canvas
    // asks for 520×264, an empty one for 264×136.
    int w = std::max(canvas_.width, 64), h = std::max(canvas_.height, 32);
    return {w * 4 + 8, h * 4 + 8};
}

void CPanelScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    int z = zoom();
    // With the backlight off only the background is darkened, four times; the ink keeps its
    // colour.
    QImage img = toImage(canvas_, z, dark_ ? kPaper.darker(400) : kPaper, kInk);
    // The image is centred, with a dark 4-pixel frame drawn behind it first.
    QPoint at((width() - img.width()) / 2, (height() - img.height()) / 2);
    p.fillRect(QRect(at - QPoint(4, 4), img.size() + QSize(8, 8)), QColor(0x40, 0x40, 0x40));
    p.drawImage(at, img);
}

void CPanelScreen::keyPressEvent(QKeyEvent *event) {
    // Only keys with a panel name and no auto-repeat go to onKey, so a held key sends one press
    // and one release; other keys, F5 among them, go on to the base class, which passes them up to
    // the parent.
    if (onKey && !event->isAutoRepeat() && !panelKeyName(event->key()).isEmpty()) {
        onKey(event->key(), true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CPanelScreen::keyReleaseEvent(QKeyEvent *event) {
    if (onKey && !event->isAutoRepeat() && !panelKeyName(event->key()).isEmpty()) {
        onKey(event->key(), false);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// --- window ---------------------------------------------------------------

CSimulatorWnd::CSimulatorWnd(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("simulatorWindow"));
    setWindowTitle(QStringLiteral("仿真"));

    screen_ = new CPanelScreen(this);
    // Keyboard keys on the screen are routed to keyFromKeyboard, which maps them to the panel's
    // key indices.
    screen_->onKey = [this](int key, bool down) { keyFromKeyboard(key, down); };
    keys_ = new QWidget(this);
    keys_->setObjectName(QStringLiteral("simulatorKeys"));
    keyGrid_ = new QGridLayout(keys_);
    keyGrid_->setContentsMargins(0, 0, 0, 0);

    runButton_ = new QPushButton(QStringLiteral("暂停"), this);
    runButton_->setObjectName(QStringLiteral("runButton"));
    runButton_->setCheckable(true);
    // Checked means running: tick advances the panel only while this button is checked, and the
    // label names what the next click does.
    runButton_->setChecked(true);
    connect(runButton_, &QPushButton::toggled, this,
            [this](bool on) { runButton_->setText(on ? QStringLiteral("暂停") : QStringLiteral("运行")); });
    speedBox_ = new QComboBox(this);
    speedBox_->setObjectName(QStringLiteral("speedBox"));
    for (int s : kSpeeds)
        speedBox_->addItem(QStringLiteral("×%1").arg(s), s);
    timeLabel_ = new QLabel(this);
    timeLabel_->setObjectName(QStringLiteral("timeLabel"));
    auto *controls = new QHBoxLayout;
    controls->addWidget(runButton_);
    controls->addWidget(new QLabel(QStringLiteral("速度:"), this));
    controls->addWidget(speedBox_);
    controls->addStretch();
    controls->addWidget(timeLabel_);

    linkButton_ = new QPushButton(QStringLiteral("连接控制器…"), this);
    linkButton_->setObjectName(QStringLiteral("linkButton"));
    unlinkButton_ = new QPushButton(QStringLiteral("断开"), this);
    unlinkButton_->setObjectName(QStringLiteral("unlinkButton"));
    linkState_ = new QLabel(this);
    linkState_->setObjectName(QStringLiteral("linkState"));
    linkState_->setWordWrap(true);
    connect(linkButton_, &QPushButton::clicked, this, &CSimulatorWnd::connectController);
    connect(unlinkButton_, &QPushButton::clicked, this, &CSimulatorWnd::disconnectController);
    auto *linkRow = new QHBoxLayout;
    linkRow->addWidget(linkButton_);
    linkRow->addWidget(unlinkButton_);
    linkRow->addWidget(linkState_, 1);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(screen_, 1);
    leftLayout->addWidget(keys_);
    leftLayout->addLayout(controls);
    leftLayout->addLayout(linkRow);

    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName(QStringLiteral("variableTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("地址"), QStringLiteral("值")});
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Every item change, including ones the window makes itself, reaches valueEdited; the window
    // sets filling_ around its own changes so they are ignored.
    connect(table_, &QTableWidget::itemChanged, this, &CSimulatorWnd::valueEdited);
    log_ = new QPlainTextEdit(this);
    log_->setObjectName(QStringLiteral("panelLog"));
    log_->setReadOnly(true);
    tableSplit_ = new QSplitter(Qt::Vertical, this);
    tableSplit_->setObjectName(QStringLiteral("tableSplit"));
    tableSplit_->addWidget(table_);
    tableSplit_->addWidget(log_);
    tableSplit_->setStretchFactor(0, 3);
    tableSplit_->setStretchFactor(1, 1);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(left);
    split->addWidget(tableSplit_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(split);

    // The timer is only started in start, once a panel exists.
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &CSimulatorWnd::tick);
    resize(1000, 520);
}

CSimulatorWnd::~CSimulatorWnd() {
    // The table commits an open editor while it is destroyed, after the panel is gone.
    disconnect(table_, nullptr, this, nullptr);
    timer_->stop();
    // The panel's link hands writes to the wire's thread: neither outlives the other.
    panel_.reset();
    closeWire();
}

bool CSimulatorWnd::running() const { return runButton_->isChecked(); }
// The multiplier stored with the selected item, e.g. 10 for "×10".
int CSimulatorWnd::speed() const { return speedBox_->currentData().toInt(); }

void CSimulatorWnd::start(std::unique_ptr<CPanelSimulator> panel) {
    // The new panel replaces the old one before the old wire is closed, the same panel-then-wire
    // order as the destructor, because the old wire's panel link was attached to the dropped
    // panel.
    panel_ = std::move(panel);
    closeWire();
    // The log view restarts from the new panel's first entry.
    logShown_ = 0;
    log_->clear();
    // If rebuilding throws, guarded has already run fault and dropped the panel, so there is
    // nothing left to start.
    if (!guarded([this] {
            rebuildKeys();
            rebuildTable();
        }))
        return;
    // A restart keeps the controller it ran on.
    if (!linkUrl_.isEmpty())
        openLink(linkUrl_);
    // The link label, the table split and the timer are set up only after a successful rebuild;
    // focus on the screen lets the keyboard drive the panel at once.
    showLinkState();
    sizeTable();
    timer_->start();
    screen_->setFocus();
}

QString CSimulatorWnd::linkStateText() const {
    // Three states: not linked (showing the last open failure if there is one), linked with a
    // fault and its text, or linked and well; the linked states name the link as it describes
    // itself.
    if (!panel_ || !panel_->linked())
        return linkProblem_.isEmpty() ? QStringLiteral("未连接控制器(内存表)") : linkProblem_;
    QString where = QString::fromStdString(panel_->memory().link()->describe());
    if (panel_->linkFault())
        return QStringLiteral("通讯故障: %1 — %2")
            .arg(QString::fromStdString(linkFaultText(panel_->linkFault())), where);
    return QStringLiteral("已连接 ") + where;
}

void CSimulatorWnd::showLinkState() {
    linkState_->setText(linkStateText());
    // Disconnect stays enabled while a URL is remembered, so a link that failed to reopen after a
    // restart can still be forgotten.
    unlinkButton_->setEnabled(panel_ && (panel_->linked() || !linkUrl_.isEmpty()));
}

bool CSimulatorWnd::openLink(const QString &url) {
    linkProblem_.clear();
    // The URL is parsed with the project's baud rate and station; a parse failure is carried into
    // `link` as its status, so both kinds of failure take the same path below.
    auto settings = parseModbusUrl(url.toStdString(), panel_->setup().baudRate, panel_->setup().station);
    auto link = settings ? CModbusMaster::open(*settings) : Result<std::unique_ptr<CModbusMaster>>(settings.status());
    if (!link) {
        linkProblem_ = QStringLiteral("连接失败: ") + QString::fromStdString(link.message());
        // The failure is logged with the simulated time and kept in linkProblem_ for the label;
        // any previous wire is left as it was.
        log_->appendPlainText(QStringLiteral("[%1] 注: %2").arg(timeText(panel_->timeMs()), linkProblem_));
        return false;
    }
    // Only a link that opened is remembered for the next restart.
    linkUrl_ = url;
    sincePollMs_ = 0;
    // The old wire goes before the new one is made; deleting it waits for its request on the wire.
    closeWire();
    // The thread takes the master over; the window keeps only the thread.
    wire_ = new CLinkThread(std::shared_ptr<CModbusMaster>(std::move(*link)), this);
    wire_->onRead = [this](WireRead read) { polled(std::move(read)); };
    wire_->onWrite = [this](LinkFault fault, std::vector<std::string> notices) {
        // Does nothing once the panel or the wire is gone; otherwise it first hands the fault and
        // notices to the deferred link, then tells the panel the outcome under guarded.
        if (!panel_ || !wire_)
            return;
        Status outcome = fault ? Status::failure(linkFaultText(fault)) : Status::success();
        wire_->panelLink()->wrote(std::move(fault), std::move(notices));
        guarded([this, &outcome] { panel_->linkNews(outcome); });
    };
    // The panel is switched to the wire's deferred link; the returned value is not used here.
    guarded([this] { (void)panel_->attachLink(wire_->panelLink()); });
    return true;
}

void CSimulatorWnd::closeWire() {
    delete wire_; // waits for the request on the wire, at most its time-out
    wire_ = nullptr;
    // No answer from the deleted wire will reach polled, so the units planned for it are
    // forgotten.
    polling_.clear();
}

void CSimulatorWnd::connectController() {
    if (!panel_)
        return;
    // The dialog starts from the project's baud rate and station.
    CLinkDlg dlg(panel_->setup().baudRate, panel_->setup().station, this);
    // exec runs an event loop in which the timer keeps ticking, so a fault may have dropped the
    // panel by the time the dialog closes.
    if (dlg.exec() != QDialog::Accepted || !panel_)
        return;
    // A failed open keeps the current link, if any; the label shows linkProblem_ only when
    // unlinked.
    openLink(dlg.url());
    showLinkState();
}

void CSimulatorWnd::disconnectController() {
    // Clearing the URL keeps the next restart from reopening the link.
    linkUrl_.clear();
    linkProblem_.clear();
    // The panel lets go of the deferred link before the wire behind it is deleted; with no panel
    // guarded does nothing, but the wire is still closed.
    guarded([this] { (void)panel_->attachLink(nullptr); });
    closeWire();
    showLinkState();
}

// What the picture shows at the panel's poll period; the rest of the table now
// and then, so that it shows live values too.
// The read goes to the wire's thread; the window goes on and takes its
// values when they come (polled).
void CSimulatorWnd::pollController() {
    sincePollMs_ += kTickMs;
    // The counter grows in wall-clock ticks, while paused too; a read goes out once it reaches
    // kPollPeriodMs, or 3000 ms (30 ticks) while the link is faulty, and never while the previous
    // read is still on the wire.
    if (!wire_ || wire_->reading() || sincePollMs_ < (panel_->linkFault() ? kRetryMs : CPanelSimulator::kPollPeriodMs))
        return;
    sincePollMs_ = 0;
    // The table's rows ride along with every few polls: one plan of reads,
    // and their faults show as the poll's do.
    polling_ = panel_->pollUnits(++polls_ % kTablePollEvery == 0 ? rows_ : std::vector<VarAddress>{});
    std::vector<LinkUnit> units;
    // Each address becomes the link unit the wire reads.
    for (VarAddress at : polling_)
        units.push_back(panel_->memory().linkUnit(at));
    wire_->read(std::move(units));
}

void CSimulatorWnd::polled(WireRead read) {
    // Answers arrive queued on the window's thread; after fault or closeWire there is no panel or
    // wire to take them.
    if (!panel_ || !wire_)
        return;
    const std::shared_ptr<CDeferredLink> &link = wire_->panelLink();
    // The deferred link takes the whole read first; only then can it tell which of the planned
    // units are fresh.
    link->deliver(std::move(read));
    // A unit the panel wrote while the read was on its way holds what the
    // panel wrote, not what the read found before.
    std::vector<VarAddress> units;
    for (VarAddress at : polling_)
        if (link->fresh(panel_->memory().linkUnit(at)))
            units.push_back(at);
    polling_.clear();
    // pollRead gets only the fresh addresses, and guarded's refresh then shows the values read.
    guarded([this, &units] { (void)panel_->pollRead(units); });
}

// Returns false either with no panel or after an exception, and in that case fault has already
// dropped the panel, so callers must check panel_ again before using it.
bool CSimulatorWnd::guarded(const std::function<void()> &work) {
    if (!panel_)
        return false;
    try {
        // stepProbe runs inside the try, so an exception from it is handled like one from the
        // panel.
        if (stepProbe)
            stepProbe();
        work();
        // Every successful step ends with a full refresh of screen, table, log and link label.
        refresh();
        return true;
    } catch (const std::exception &e) {
        fault(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fault(QStringLiteral("未知错误"));
    }
    return false;
}

void CSimulatorWnd::fault(const QString &what) {
    // Stops the timer first; then the panel goes before its wire, as in the destructor.
    timer_->stop();
    panel_.reset();
    closeWire();
    rows_.clear();
    // The table is emptied under filling_ so valueEdited ignores it; rows_ is cleared with it so
    // no index points past the table.
    filling_ = true;
    table_->setRowCount(0);
    filling_ = false;
    hide();
    // The window is hidden before onFault is told.
    if (onFault)
        onFault(QStringLiteral("仿真出错,仿真已停止:\n") + what);
}

int CSimulatorWnd::tableHeightWanted() const {
    // Header, rows and both frame edges: a 24-pixel header, ten 30-pixel rows and a 1-pixel frame
    // give 24 + 300 + 2 = 326.
    return table_->horizontalHeader()->sizeHint().height() +
           table_->rowCount() * table_->verticalHeader()->defaultSectionSize() + 2 * table_->frameWidth();
}

QSize CSimulatorWnd::sizeHint() const {
    int margins = layout() ? layout()->contentsMargins().top() + layout()->contentsMargins().bottom() : 0;
    // At least 1000×520; taller when the table rows, the splitter handle, kLogHeight for the log
    // and the layout margins need more.
    return {1000, std::max(520, tableHeightWanted() + tableSplit_->handleWidth() + kLogHeight + margins)};
}

// The table gets the height of all its rows, as far as the window allows; the
// log takes the rest.
void CSimulatorWnd::sizeTable() {
    if (!isVisible()) // the splitter has its height once the window is laid out and shown
        return;
    int room = tableSplit_->height() - tableSplit_->handleWidth();
    // With room 500: 326 wanted gives the table 326 and the log 174; 450 wanted is clamped to 400
    // so the log keeps 100; with room under 100 the table gets 0.
    int table = std::clamp(tableHeightWanted(), 0, std::max(room - kLogHeight, 0));
    tableSplit_->setSizes({table, room - table});
}

void CSimulatorWnd::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    sizeTable();
}

void CSimulatorWnd::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    sizeTable();
}

void CSimulatorWnd::rebuildKeys() {
    while (QLayoutItem *item = keyGrid_->takeAt(0)) {
        // Each item's widget is deleted with it, and the old buttons' connections go with them.
        delete item->widget();
        delete item;
    }
    const auto &names = panel_->setup().keyNames;
    // Keys are laid out in two rows: perRow is half the count rounded up, so 9 keys give 5 per row
    // and key 7 sits at row 1, column 2; with no keys perRow is 1 and nothing is added.
    const int perRow = std::max(1, static_cast<int>((names.size() + 1) / 2));
    for (std::size_t k = 0; k < names.size(); ++k) {
        auto *button = new QToolButton(keys_);
        button->setObjectName(QStringLiteral("simKey%1").arg(k));
        QString name = QString::fromStdString(names[k]);
        button->setText(name);
        button->setToolTip(name);
        DotCanvas glyph = panel_->keyGlyph(static_cast<int>(k));
        if (glyph.width > 0 && glyph.height > 0) {
            // The key's own style, as the panel's key cap shows it.
            QImage img = toImage(glyph, 2, Qt::white, Qt::black);
            button->setIcon(QPixmap::fromImage(img));
            button->setIconSize(img.size());
            // With a glyph the button shows only its icon; the name stays as text and tooltip.
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        // Buttons never take focus, so keyboard keys keep going to the screen after a click.
        button->setFocusPolicy(Qt::NoFocus);
        const int key = static_cast<int>(k);
        // Each button captures its own index; press and release map to keyDown and keyUp, each
        // through guarded.
        connect(button, &QToolButton::pressed, this, [this, key] { guarded([this, key] { panel_->keyDown(key); }); });
        connect(button, &QToolButton::released, this, [this, key] { guarded([this, key] { panel_->keyUp(key); }); });
        keyGrid_->addWidget(button, static_cast<int>(k) / perRow, static_cast<int>(k) % perRow);
    }
}

void CSimulatorWnd::rebuildTable() {
    // Row r stands for rows_[r]; valueEdited and refresh rely on this mapping.
    rows_ = panel_->usedAddresses();
    // filling_ keeps valueEdited from reacting while the table is rebuilt.
    filling_ = true;
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        const CControllerMemory &m = panel_->memory();
        auto *address = new QTableWidgetItem(QString::fromStdString(m.format(rows_[r])));
        address->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(static_cast<int>(r), 0, address);
        auto *value = new QTableWidgetItem;
        // Byte variables are edited as text and bit variables through a check box; the address
        // column is read-only. The values themselves are filled in by refresh.
        if (m.variable(rows_[r]).isByte)
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        else
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        table_->setItem(static_cast<int>(r), 1, value);
    }
    filling_ = false;
}

void CSimulatorWnd::refresh() {
    if (!panel_)
        return;
    // saverActive() is passed as `dark`, which darkens the screen's background.
    screen_->setCanvas(panel_->screen(), panel_->saverActive());
    filling_ = true;
    // While the link is faulty the table holds values last read: they show
    // as stale, never as the controller's.
    const bool stale = panel_->linked() && panel_->linkFault();
    const QString staleTip = stale ? QStringLiteral("过时: 通讯故障, 最后读到的值") : QString();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        QTableWidgetItem *value = table_->item(static_cast<int>(r), 1);
        // Cells with an open persistent editor are left alone so the text being typed is kept.
        if (!value || table_->isPersistentEditorOpen(value))
            continue;
        // Colour and tooltip change only when staleness changes; the tooltip doubles as the record
        // of the cell's current state.
        if (value->toolTip() != staleTip) {
            value->setToolTip(staleTip);
            value->setForeground(stale ? table_->palette().brush(QPalette::Disabled, QPalette::Text)
                                       : table_->palette().brush(QPalette::Active, QPalette::Text));
        }
        const CControllerMemory &m = panel_->memory();
        const SimVariable &variable = m.variable(rows_[r]);
        if (variable.isByte) {
            // As the device's range has it: 40000 in an unsigned unit, not -25536.
            QString text = QString::number(m.read(rows_[r], 1, variable.isSigned));
            // Text is set only when it differs, so an unchanged cell is not touched on each tick.
            if (value->text() != text)
                value->setText(text);
        } else {
            Qt::CheckState state = m.bit(rows_[r]) ? Qt::Checked : Qt::Unchecked;
            // A new bit cell has no check-state data yet and so shows no box; setting it once
            // makes the box appear even when unchecked.
            if (value->checkState() != state || value->data(Qt::CheckStateRole).isNull())
                value->setCheckState(state);
        }
    }
    filling_ = false;
    const auto &entries = panel_->log();
    // Only entries added since the last refresh are appended; start resets the count. Panel writes
    // are shown plain, other entries with the note prefix.
    for (; logShown_ < entries.size(); ++logShown_) {
        const PanelLogEntry &e = entries[logShown_];
        log_->appendPlainText(
            QStringLiteral("[%1] %2%3")
                .arg(timeText(e.timeMs), e.write ? QString() : QStringLiteral("注: "), QString::fromStdString(e.text)));
    }
    timeLabel_->setText(QStringLiteral("仿真时间 ") + timeText(panel_->timeMs()));
    showLinkState();
}

void CSimulatorWnd::tick() {
    // Polling runs while paused as well, so the table keeps live values; only advancing simulated
    // time depends on running.
    if (panel_ && panel_->linked())
        pollController();
    if (running())
        guarded([this] { panel_->advance(static_cast<std::int64_t>(kTickMs) * speed()); });
}

void CSimulatorWnd::keyFromKeyboard(int qtKey, bool down) {
    guarded([this, qtKey, down] {
        int key = panel_->keyIndex(panelKeyName(qtKey).toStdString());
        // Only a non-negative index from keyIndex reaches the panel, so unnamed keys do nothing.
        if (key >= 0 && down)
            panel_->keyDown(key);
        else if (key >= 0)
            panel_->keyUp(key);
    });
}

// The view stores the typed text after the change is told: the old value
// comes back on the next turn.
void CSimulatorWnd::restoreTable() {
    // A zero-time shot runs after the view has stored the rejected text; the empty guarded step
    // then refreshes, which writes the panel's value back into the cell.
    QTimer::singleShot(0, this, [this] { guarded([] {}); });
}

void CSimulatorWnd::valueEdited(QTableWidgetItem *item) {
    // Ignores changes made by the window itself, the address column and rows past rows_.
    if (filling_ || !panel_ || item->column() != 1 || item->row() >= static_cast<int>(rows_.size()))
        return;
    VarAddress at = rows_[static_cast<std::size_t>(item->row())];
    std::int64_t value = 0;
    if (panel_->memory().variable(at).isByte) {
        bool ok = false;
        // Surrounding spaces are allowed: " 12 " gives 12, while "1.5" or an empty cell is
        // rejected.
        value = item->text().trimmed().toLongLong(&ok);
        if (!ok) {
            restoreTable(); // not a number
            return;
        }
    } else {
        // A bit cell sends 1 when checked and 0 otherwise.
        value = item->checkState() == Qt::Checked ? 1 : 0;
    }
    guarded([this, at, value] {
        Status st = panel_->set(at, value);
        if (st)
            return;
        restoreTable();
        if (panel_->linked() && panel_->linkFault()) // the panel's log says why the controller did not take it
            return;
        // With no link or a healthy one, the message depends on checkUnitValue: a value the unit
        // can hold gets the panel's own reason, any other value a range message naming the
        // address.
        QString why = panel_->memory().checkUnitValue(at, value)
                          ? QString::fromStdString(st.message())
                          : QStringLiteral("%1: %2 不在取值范围内")
                                .arg(QString::fromStdString(panel_->memory().format(at)))
                                .arg(value);
        log_->appendPlainText(QStringLiteral("[%1] 注: %2").arg(timeText(panel_->timeMs()), why));
    });
}

} // namespace grix::gui
