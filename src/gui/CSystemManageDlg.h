#pragma once
// "系统管理": the management passphrase in front of the library management
// dialogs. It sets the document's access level and closes before the chosen
// management dialog opens.
#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace grix::gui {

class CGRIXDoc;

class CSystemManageDlg : public QDialog {
    Q_OBJECT
public:
    CSystemManageDlg(CGRIXDoc &doc, QWidget *parent = nullptr);
    // True for "显示器", false for "通讯设备".
    bool managesScreens() const;

private:
    void onManage();
    void refuse(const QString &message);

    CGRIXDoc &doc_;
    QRadioButton *screenRadio_ = nullptr;
    QRadioButton *deviceRadio_ = nullptr;
    QLineEdit *passphraseEdit_ = nullptr;
};

// Shown when the installation has no management passphrase yet.
QString noPassphraseMessage();
// Opens the screen-model or comm-device management at the document's access level.
void openManagement(CGRIXDoc &doc, bool screens, QWidget *parent);

} // namespace grix::gui
