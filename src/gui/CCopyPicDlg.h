#pragma once
// "画面复制": copies the current picture after the last one, before another
// picture or over it.
#include "core/session/PictureOrder.h"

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

    // The copy made on 确定, for the editing session.
    const PictureListEdit &edit() const { return edit_; }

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
    PictureListEdit edit_;
    bool insertEnabled_ = false;
    bool overwriteEnabled_ = false;
};

} // namespace grix::gui
