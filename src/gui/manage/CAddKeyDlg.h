#pragma once
// "添加显示器按键": one new key record, without a style yet.
#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;

namespace grix::gui {

class CGRIXDoc;

class CAddKeyDlg : public QDialog {
    Q_OBJECT
public:
    CAddKeyDlg(CGRIXDoc &doc, QWidget *parent = nullptr);
    // The key record made on "确定", empty before.
    const std::string &record() const { return record_; }

public slots:
    void accept() override;

private:
    CGRIXDoc &doc_;
    std::string record_;
    QLineEdit *nameEdit_ = nullptr;
    QCheckBox *systemCheck_ = nullptr;
};

} // namespace grix::gui
