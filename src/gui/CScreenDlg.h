#pragma once
// "字符屏设置": chooses the active screen model and comm device of the
// project and its serial settings (baud rate, PLC station).
#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace grix::gui {

class CGRIXDoc;

// The protocol text of a device and whether it fixes the station: integrated
// devices speak "内部协议"; serial devices whose name begins with "ZUNTE" or
// "西门子" speak "专用协议"; every other one "MODBUS RTU协议".
struct PlcTypeRule {
    bool integrated = false;
    bool fixedStation = false;
    QString protocol;
};
PlcTypeRule plcTypeRule(const std::string &deviceRecord);

class CScreenDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBaudRates[] = {9600, 19200, 38400, 57600, 115200};

    CScreenDlg(CGRIXDoc &doc, QWidget *parent = nullptr);

    QComboBox *screenCombo() const { return screenCombo_; }
    QComboBox *deviceCombo() const { return deviceCombo_; }

public slots:
    void accept() override;
    void reject() override;

private:
    void applyPlcTypeRule();
    void filterStation(const QString &typed);

    CGRIXDoc &doc_;
    std::vector<std::string> screens_;
    std::vector<std::string> devices_;
    QComboBox *screenCombo_ = nullptr;
    QComboBox *deviceCombo_ = nullptr;
    QComboBox *baudCombo_ = nullptr;
    QGroupBox *protocolGroup_ = nullptr;
    QLabel *protocolLabel_ = nullptr;
    QLineEdit *stationEdit_ = nullptr;
    QString previousStation_;
};

} // namespace grix::gui
