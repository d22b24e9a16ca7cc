#pragma once
// "提示": the start-up tip with its "不再提示" check box.
#include <QDialog>

class QCheckBox;

namespace grix::gui {

class CGRIXDoc;

class CTipDlg : public QDialog {
    Q_OBJECT
public:
    CTipDlg(CGRIXDoc &doc, QWidget *parent = nullptr);

protected:
    void done(int result) override;

private:
    CGRIXDoc &doc_;
    QCheckBox *hideCheck_ = nullptr;
};

} // namespace grix::gui
