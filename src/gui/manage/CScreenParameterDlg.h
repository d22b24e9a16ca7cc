#pragma once
// "显示器参数": one screen-model record with its keys. Given an empty text
// it starts a new model with the two system keys "∧" and "∨".
#include "core/libraries/Records.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace grix::gui {

class CGRIXDoc;

class CScreenParameterDlg : public QDialog {
    Q_OBJECT
public:
    CScreenParameterDlg(CGRIXDoc &doc, const std::string &record, QWidget *parent = nullptr);

    // The record made on "确定"; the given record until then.
    const std::string &record() const { return record_; }
    // Chooses a function-key style; returns its reference ("H0012") or an
    // empty text. Opens the style selection unless replaced.
    std::function<std::string(QWidget *parent)> styleChooser;

public slots:
    void accept() override;

private:
    void rebuildKeys();
    void followSelection();
    void onAddKey();
    void onDeleteKey();
    void onChooseStyle(int row);

    CGRIXDoc &doc_;
    bool restricted_ = false;
    std::string record_;
    std::vector<ScreenKey> keys_;
    QLineEdit *nameEdit_ = nullptr;
    QLineEdit *widthEdit_ = nullptr;
    QLineEdit *heightEdit_ = nullptr;
    QComboBox *ratioCombo_ = nullptr;
    QLineEdit *spacingEdit_ = nullptr;
    QLineEdit *startEdit_ = nullptr;
    QLineEdit *endEdit_ = nullptr;
    QTreeWidget *keyList_ = nullptr;
    QPushButton *addKeyButton_ = nullptr;
    QPushButton *deleteKeyButton_ = nullptr;
};

} // namespace grix::gui
