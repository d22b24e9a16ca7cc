/*
 * A dialog that picks a screen model and a PLC device from record library files, together with a
 * baud rate and a station number, and applies them to the open project. The constructor fills the
 * combos from the libraries and preselects from the project, the document's indexes, or the
 * settings. applyPlcTypeRule locks fields to fit the chosen device and runs again on each device
 * change, and filterStation corrects the station text as it is typed. accept applies the choices;
 * reject only drops a pending new project.
 */
#include "gui/CScreenDlg.h"

#include "core/io/RecordList.h"
#include "core/libraries/Records.h"
#include "core/model/Activation.h"
#include "core/settings/DeviceFollow.h"
#include "core/text/Filters.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/DialogWidgets.h"
#include "gui/Texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace grix::gui {

// A record counts as integrated through its parsed flag; if it does not parse, through its first
// byte being '0'. An empty record is never integrated.
PlcTypeRule plcTypeRule(const std::string &deviceRecord) {
    PlcTypeRule rule;
    auto device = parseCommDevice(deviceRecord);
    rule.integrated = device ? device->integrated : (!deviceRecord.empty() && deviceRecord[0] == '0');
    if (rule.integrated) {
        rule.fixedStation = true;
        rule.protocol = QStringLiteral("内部协议");
        return rule;
    }
    const std::string name = device ? device->name : commDeviceName(deviceRecord);
    // Device names starting with "ZUNTE" or the GBK form of "西门子" get a fixed station and the 专用协议
    // protocol; any other name gets MODBUS RTU with an editable station.
    rule.fixedStation = name.starts_with("ZUNTE") || name.starts_with(gbk("西门子"));
    rule.protocol = rule.fixedStation ? QStringLiteral("专用协议") : QStringLiteral("MODBUS RTU协议");
    return rule;
}

namespace {
// An unreadable library is reported and yields an empty list, which leaves its combo empty so
// accept refuses.
std::vector<std::string> readLibrary(CGRIXDoc &doc, const std::string &path, QWidget *parent) {
    auto records = readRecordList(path);
    if (!records) {
        doc.prompter().tell(parent, QString::fromStdString(records.message()));
        return {};
    }
    return std::move(*records);
}
} // namespace

CScreenDlg::CScreenDlg(CGRIXDoc &doc, QWidget *parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("CScreenDlg"));
    setWindowTitle(QStringLiteral("字符屏设置"));

    auto *screenGroup = new QGroupBox(QStringLiteral("显示器"), this);
    screenCombo_ = new QComboBox(screenGroup);
    screenCombo_->setObjectName(QStringLiteral("screenCombo"));
    auto *screenForm = new QFormLayout(screenGroup);
    screenForm->addRow(QStringLiteral("显示器:"), screenCombo_);

    auto *deviceGroup = new QGroupBox(QStringLiteral("设备厂商"), this);
    deviceCombo_ = new QComboBox(deviceGroup);
    deviceCombo_->setObjectName(QStringLiteral("deviceCombo"));
    auto *deviceForm = new QFormLayout(deviceGroup);
    deviceForm->addRow(QStringLiteral("PLC类型:"), deviceCombo_);

    protocolGroup_ = new QGroupBox(QStringLiteral("通讯协议"), this);
    protocolGroup_->setObjectName(QStringLiteral("protocolGroup"));
    baudCombo_ = new QComboBox(protocolGroup_);
    baudCombo_->setObjectName(QStringLiteral("baudCombo"));
    for (int baud : kBaudRates)
        baudCombo_->addItem(QString::number(baud));
    protocolLabel_ = new QLabel(protocolGroup_);
    protocolLabel_->setObjectName(QStringLiteral("protocolLabel"));
    stationEdit_ = new QLineEdit(protocolGroup_);
    stationEdit_->setObjectName(QStringLiteral("stationEdit"));
    auto *protocolForm = new QFormLayout(protocolGroup_);
    protocolForm->addRow(QStringLiteral("波特率:"), baudCombo_);
    protocolForm->addRow(QStringLiteral("协议"), protocolLabel_);
    protocolForm->addRow(QStringLiteral("PLC站号:"), stationEdit_);

    QDialogButtonBox *buttons = okCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(screenGroup);
    layout->addWidget(deviceGroup);
    layout->addWidget(protocolGroup_);
    layout->addWidget(buttons);

    const CProject &project = doc_.project();
    int baudEntry = -1;
    // A project baud rate missing from kBaudRates leaves index -1, which selects no entry; accept
    // then keeps the project's rate.
    for (int i = 0; i < static_cast<int>(std::size(kBaudRates)); ++i)
        if (kBaudRates[i] == project.baudRate)
            baudEntry = i;
    baudCombo_->setCurrentIndex(baudEntry);
    previousStation_ = QString::number(project.station);
    stationEdit_->setText(previousStation_);

    screens_ = readLibrary(doc_, doc_.paths().screenLib, parent);
    devices_ = readLibrary(doc_, doc_.paths().deviceLib, parent);
    for (const auto &record : screens_)
        screenCombo_->addItem(gbkDisplay(screenModelName(record)));
    for (const auto &record : devices_)
        deviceCombo_->addItem(gbkDisplay(commDeviceName(record)));

    GrixSettings settings(doc_.iniPath());
    // An index of -1 in the document means no choice yet, so the value saved in the settings is
    // used; an index outside the combo's range selects nothing.
    const int screenChoice = doc_.screenIndex != -1 ? doc_.screenIndex : settings.screenIndex();
    const int deviceChoice = doc_.deviceIndex != -1 ? doc_.deviceIndex : settings.deviceIndex();
    screenCombo_->setCurrentIndex(screenChoice >= 0 && screenChoice < screenCombo_->count() ? screenChoice : -1);
    deviceCombo_->setCurrentIndex(deviceChoice >= 0 && deviceChoice < deviceCombo_->count() ? deviceChoice : -1);
    // The combos were set before the signal is connected below, so the first device's rule must be
    // applied by hand here.
    applyPlcTypeRule();

    connect(deviceCombo_, &QComboBox::currentIndexChanged, this, [this] { applyPlcTypeRule(); });
    connect(stationEdit_, &QLineEdit::textEdited, this, &CScreenDlg::filterStation);
}

void CScreenDlg::applyPlcTypeRule() {
    // With no device selected, the fields stay as they are.
    const int d = deviceCombo_->currentIndex();
    if (d < 0 || d >= static_cast<int>(devices_.size()))
        return;
    const PlcTypeRule rule = plcTypeRule(devices_[static_cast<std::size_t>(d)]);
    protocolLabel_->setText(rule.protocol);
    // An integrated device disables the whole protocol group, sets the baud rate to the first
    // entry and the station to "1", and forces the first screen model and locks that combo.
    if (rule.integrated) {
        protocolGroup_->setEnabled(false);
        baudCombo_->setEnabled(false);
        stationEdit_->setEnabled(false);
        baudCombo_->setCurrentIndex(0);
        previousStation_ = QStringLiteral("1");
        stationEdit_->setText(previousStation_);
        if (screenCombo_->count() > 0)
            screenCombo_->setCurrentIndex(0);
        screenCombo_->setEnabled(false);
        return;
    }
    // Everything is re-enabled, which undoes an earlier integrated lock.
    protocolGroup_->setEnabled(true);
    baudCombo_->setEnabled(true);
    screenCombo_->setEnabled(true);
    stationEdit_->setEnabled(!rule.fixedStation);
    if (rule.fixedStation) {
        previousStation_ = QStringLiteral("1");
        stationEdit_->setText(previousStation_);
    }
}

// filterNumber receives the text from before the edit, the edited text and the cursor position.
// When it corrects the text, the correction replaces the field and the cursor moves to the end.
// previousStation_ then becomes the reference for the next edit.
void CScreenDlg::filterStation(const QString &typed) {
    const FilterResult r =
        filterNumber(previousStation_.toStdString(), typed.toStdString(), 1, 1, 247, stationEdit_->cursorPosition());
    if (r.corrected) {
        stationEdit_->setText(QString::fromStdString(r.text));
        stationEdit_->setCursorPosition(static_cast<int>(stationEdit_->text().size()));
    }
    previousStation_ = stationEdit_->text();
}

void CScreenDlg::accept() {
    const int s = screenCombo_->currentIndex();
    const int d = deviceCombo_->currentIndex();
    // A missing selection becomes a failure with its own prompt and is handled like a record that
    // fails to parse.
    auto model = s >= 0 && s < static_cast<int>(screens_.size())
                     ? parseScreenModel(screens_[static_cast<std::size_t>(s)])
                     : Result<ScreenModel>::failure("请选择显示器型号!");
    auto device = d >= 0 && d < static_cast<int>(devices_.size())
                      ? parseCommDevice(devices_[static_cast<std::size_t>(d)])
                      : Result<CommDevice>::failure("请选择PLC类型!");
    // Without a usable choice nothing is changed and the dialog stays open.
    for (const Status *st : {&model.status(), &device.status()})
        if (!st->ok()) {
            doc_.prompter().tell(this, QString::fromStdString(st->message()));
            return;
        }

    // A pending new project is reset only once both choices are valid, so a refused accept leaves
    // the project as it was.
    if (doc_.newProjectPending)
        doc_.resetForNewProject();
    CProject &project = doc_.project();
    bool changed = false;
    bool rebound = false; // organs of every picture may have changed
    bool deviceChanged = false;
    const int integrated = device->integrated ? 1 : 0;
    const int baudEntry = baudCombo_->currentIndex();
    const int baud = baudEntry >= 0 ? kBaudRates[baudEntry] : project.baudRate;
    const int station = stationEdit_->text().toInt();
    // Only the members whose values differ are written, and any such write marks the project
    // changed.
    for (auto [member, value] : {std::pair{&project.integrated, integrated}, std::pair{&project.baudRate, baud},
                                 std::pair{&project.station, station}})
        if (*member != value) {
            *member = value;
            changed = true;
        }

    GrixSettings settings(doc_.iniPath());
    // A change is detected by index against the document, not by content. On the first accept, a
    // document index of -1 always counts as a change and rebinds the project. A failed settings
    // write is ignored.
    if (d != doc_.deviceIndex) {
        activateCommDevice(project, *device);
        rebindToNewDevice(project); // also empties the ration and alarm records
        project.deviceName = device->name;
        doc_.deviceIndex = d;
        doc_.showDevice();
        (void)settings.setDeviceIndex(d);
        changed = rebound = deviceChanged = true;
    }
    // The screen model is activated, then screenModelChanged is emitted, and then the pictures are
    // rebound.
    if (s != doc_.screenIndex) {
        activateScreenModel(project, *model);
        emit doc_.screenModelChanged();
        project.rebindAfterScreenChange();
        doc_.screenIndex = s;
        doc_.showScreenModel();
        (void)settings.setScreenIndex(s);
        changed = rebound = true;
    }
    // A device or screen change restarts the history, passing whether the device changed; a change
    // to a field alone only marks the document modified; no change does neither.
    if (rebound)
        doc_.restartHistory(deviceChanged);
    else if (changed)
        doc_.setModified();
    // The coordinate pane is cleared on every successful accept.
    emit doc_.coordinatePaneChanged(QString());
    QDialog::accept();
}

void CScreenDlg::reject() {
    // Cancelling clears the pending flag without calling resetForNewProject, so the current
    // project stays as it is.
    doc_.newProjectPending = false;
    QDialog::reject();
}

} // namespace grix::gui
