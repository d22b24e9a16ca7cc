#pragma once
// "工程设置": the picture shown after power-up, the panel passphrase, the
// screen saver and the two controller registers that take over passphrase
// and picture control.
#include "core/settings/ProjectSettings.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace grix::gui {

class CGRIXDoc;

class CProjectSetDlg : public QDialog {
    Q_OBJECT
public:
    CProjectSetDlg(CGRIXDoc &doc, QWidget *parent = nullptr);

public slots:
    // Stores the record when there is none yet or a field differs.
    void accept() override;

private:
    struct Register {
        QComboBox *list = nullptr;
        QLineEdit *address = nullptr;
        QString previous;
    };
    void showSettings(const ProjectSettings &s);
    void chooseMode(int mode);
    void connectRegister(Register &r);
    ProjectSettings settingsShown() const;

    CGRIXDoc &doc_;
    ProjectSettings stored_;
    QLineEdit *initialPicture_ = nullptr;
    QLineEdit *passphrase_ = nullptr;
    QComboBox *saverDelay_ = nullptr;
    QRadioButton *showPicture_ = nullptr;
    QRadioButton *backlightOff_ = nullptr;
    QLineEdit *saverPicture_ = nullptr;
    Register pass_;
    Register pic_;
    QString previousInitial_;
    QString previousSaver_;
};

} // namespace grix::gui
