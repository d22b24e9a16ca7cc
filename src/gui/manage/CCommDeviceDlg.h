#pragma once
// "通讯设备参数": one comm-device record with its variables and its
// convention text. Given an empty text it starts a new integrated device.
#include "core/libraries/Records.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace grix::gui {

class CGRIXDoc;

class CCommDeviceDlg : public QDialog {
    Q_OBJECT
public:
    CCommDeviceDlg(CGRIXDoc &doc, const std::string &record, QWidget *parent = nullptr);

    // The record made on "确定"; the given record until then.
    const std::string &record() const { return record_; }

public slots:
    void accept() override;

private:
    void showRow(int row);
    void followSelection();
    void onAdd(bool isByte);
    void onChange();
    void onDelete();
    // Returns the variable record made by the byte or bit dialog, or nothing.
    std::optional<std::string> editVariable(bool isByte, const std::string &record);

    CGRIXDoc &doc_;
    std::string record_;
    std::vector<DeviceVariable> variables_;
    QLineEdit *nameEdit_ = nullptr;
    QRadioButton *integratedRadio_ = nullptr;
    QRadioButton *serialRadio_ = nullptr;
    QTreeWidget *variableList_ = nullptr;
    QPushButton *addByteButton_ = nullptr;
    QPushButton *addBitButton_ = nullptr;
    QPushButton *changeButton_ = nullptr;
    QPushButton *deleteButton_ = nullptr;
    QPlainTextEdit *conventionEdit_ = nullptr;
    QString previousConvention_;
};

} // namespace grix::gui
