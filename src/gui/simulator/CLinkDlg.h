#pragma once
// 连接控制器: the address of the real controller the simulated panel talks to,
// a Modbus TCP address or a serial port of this machine.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace grix::gui {

class CLinkDlg : public QDialog {
    Q_OBJECT
public:
    // `baud` and `station` are the project's.
    CLinkDlg(int baud, int station, QWidget *parent = nullptr);
    // The link address as grix-cli simulate --link takes it.
    QString url() const;

private:
    QRadioButton *tcpRadio_ = nullptr;
    QLineEdit *tcpAddress_ = nullptr;
    QRadioButton *serialRadio_ = nullptr;
    QComboBox *serialPort_ = nullptr;
    QComboBox *baudBox_ = nullptr;
    QComboBox *parityBox_ = nullptr;
    QSpinBox *stationBox_ = nullptr;
};

} // namespace grix::gui
