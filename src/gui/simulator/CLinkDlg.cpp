/*
 * Collects a controller connection, either Modbus TCP by host and port or Modbus RTU over a serial
 * port with baud rate and parity, and turns it into a URL. The caller supplies the starting baud
 * rate and station. The station range follows the chosen kind, and typing in either address field
 * selects that kind. url() reads the widgets only when called.
 */
#include "gui/simulator/CLinkDlg.h"

#include "gui/simulator/SerialPorts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace grix::gui {

CLinkDlg::CLinkDlg(int baud, int station, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("linkDialog"));
    setWindowTitle(QStringLiteral("连接控制器"));
    tcpRadio_ = new QRadioButton(QStringLiteral("Modbus TCP"), this);
    tcpRadio_->setObjectName(QStringLiteral("tcpRadio"));
    tcpAddress_ = new QLineEdit(this);
    tcpAddress_->setObjectName(QStringLiteral("tcpAddress"));
    tcpAddress_->setPlaceholderText(QStringLiteral("192.168.1.10:502"));
    serialRadio_ = new QRadioButton(QStringLiteral("Modbus RTU 串口"), this);
    serialRadio_->setObjectName(QStringLiteral("serialRadio"));
    serialPort_ = new QComboBox(this);
    serialPort_->setObjectName(QStringLiteral("serialPort"));
    // A path can be typed too: a port the system does not list, a pty.
    serialPort_->setEditable(true);
    // Each entry shows the port's label and carries its path as item data, which url() returns for
    // a listed port.
    for (const SerialPortEntry &port : machineSerialPorts())
        serialPort_->addItem(port.label(), port.path);
    baudBox_ = new QComboBox(this);
    baudBox_->setObjectName(QStringLiteral("baudBox"));
    for (int b : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        baudBox_->addItem(QString::number(b), b);
    // A baud rate that is not offered gives findData -1, so the first entry, 1200, is shown.
    baudBox_->setCurrentIndex(std::max(baudBox_->findData(baud), 0));
    parityBox_ = new QComboBox(this);
    parityBox_->setObjectName(QStringLiteral("parityBox"));
    parityBox_->addItem(QStringLiteral("无校验"), QStringLiteral("N"));
    parityBox_->addItem(QStringLiteral("偶校验"), QStringLiteral("E"));
    parityBox_->addItem(QStringLiteral("奇校验"), QStringLiteral("O"));
    stationBox_ = new QSpinBox(this);
    stationBox_->setObjectName(QStringLiteral("stationBox"));
    // The serial connection is preselected when any port is listed; otherwise TCP.
    serialRadio_->setChecked(serialPort_->count() > 0);
    tcpRadio_->setChecked(serialPort_->count() == 0);
    // A TCP unit is 0 to 255 (gateways use them all); an RTU station 1 to 247.
    auto stationRange = [this] {
        if (tcpRadio_->isChecked())
            stationBox_->setRange(0, 255);
        else
            stationBox_->setRange(1, 247);
    };
    // The range is set before setValue, so the spin box clamps the station into it: for example
    // station 0 with serial chosen becomes 1.
    stationRange();
    stationBox_->setValue(station);
    // toggled fires on both checking and unchecking the TCP radio, so the range always follows the
    // kind, and the current value is clamped again on each switch.
    connect(tcpRadio_, &QRadioButton::toggled, stationBox_, stationRange);

    auto *form = new QFormLayout;
    form->addRow(tcpRadio_, tcpAddress_);
    form->addRow(serialRadio_, serialPort_);
    form->addRow(QStringLiteral("波特率:"), baudBox_);
    form->addRow(QStringLiteral("校验:"), parityBox_);
    form->addRow(QStringLiteral("站号:"), stationBox_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("linkButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Typing an address chooses its kind.
    connect(tcpAddress_, &QLineEdit::textEdited, tcpRadio_, [this] { tcpRadio_->setChecked(true); });
    connect(serialPort_, &QComboBox::editTextChanged, serialRadio_, [this] { serialRadio_->setChecked(true); });
}

QString CLinkDlg::url() const {
    // The station goes into both URL forms as the unit parameter.
    const QString unit = QStringLiteral("unit=%1").arg(stationBox_->value());
    if (tcpRadio_->isChecked())
        return QStringLiteral("modbus-tcp://") + tcpAddress_->text().trimmed() + QStringLiteral("?") + unit;
    // A listed port by its path; a typed one as typed.
    int listed = serialPort_->findText(serialPort_->currentText());
    QString path = listed >= 0 ? serialPort_->itemData(listed).toString() : serialPort_->currentText().trimmed();
    // Baud and parity come from item data, the number and N, E or O, giving for example
    // modbus-rtu:PATH?baud=9600&parity=N&unit=1.
    return QStringLiteral("modbus-rtu:%1?baud=%2&parity=%3&")
               .arg(path, baudBox_->currentData().toString(), parityBox_->currentData().toString()) +
           unit;
}

} // namespace grix::gui
