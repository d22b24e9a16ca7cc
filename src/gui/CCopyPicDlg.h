#pragma once
// "画面复制": copies the current picture after the last one, before another
// picture or over it.
#include <QDialog>

#include <string>

class QLineEdit;
class QRadioButton;

namespace grix::gui {

class CGRIXDoc;

class CCopyPicDlg : public QDialog {
    Q_OBJECT
public:
    CCopyPicDlg(CGRIXDoc &doc, QWidget *parent = nullptr);

public slots:
    void accept() override;

private:
    void onTargetEdited(const QString &typed);
    void showState();

    CGRIXDoc &doc_;
    QRadioButton *insertRadio_ = nullptr;
    QRadioButton *overwriteRadio_ = nullptr;
    QLineEdit *targetEdit_ = nullptr;
    std::string previous_;
    int mode_ = 0;
    bool insertEnabled_ = false;
    bool overwriteEnabled_ = false;
};

} // namespace grix::gui
