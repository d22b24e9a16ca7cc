#pragma once
// The dialog of one variable of a comm device. The byte and the bit variable
// dialogs share the name, access, radix and address fields; the byte variable
// adds the unit size, multi-select and its value range.
#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace grix::gui {

class CGRIXDoc;

class CVariableDlg : public QDialog {
    Q_OBJECT
public:
    // The record made on "确定"; the given record until then.
    const std::string &record() const { return record_; }

public slots:
    void accept() override;

protected:
    // An empty record starts a new variable.
    CVariableDlg(CGRIXDoc &doc, const std::string &record, bool isByte, QWidget *parent);

private:
    void showValueGroup();

    CGRIXDoc &doc_;
    bool isByte_ = true;
    std::string record_;
    QLineEdit *nameEdit_ = nullptr;
    QComboBox *accessCombo_ = nullptr;
    QComboBox *unitCombo_ = nullptr;
    QCheckBox *multiCheck_ = nullptr;
    QRadioButton *decimalRadio_ = nullptr;
    QRadioButton *octalRadio_ = nullptr;
    QLineEdit *startEdit_ = nullptr;
    QLineEdit *endEdit_ = nullptr;
    QLineEdit *encodingEdit_ = nullptr;
    QGroupBox *valueGroup_ = nullptr;
    QLineEdit *upperEdit_ = nullptr;
    QLineEdit *lowerEdit_ = nullptr;
};

} // namespace grix::gui
