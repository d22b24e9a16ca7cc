#pragma once
// "添加样式" / "更改样式": makes a style record from a BMP file, for a new
// style or in place of an existing one.
#include <QDialog>

#include <string>

class QPushButton;

namespace grix::gui {

class CPrompter;
class CStylePreview;

class CAddStyleDlg : public QDialog {
    Q_OBJECT
public:
    // `record` is the style being changed, empty for a new style.
    CAddStyleDlg(CPrompter &prompter, const std::string &record, QWidget *parent = nullptr);

    // The new style record after "确定" when a bitmap was imported; empty
    // otherwise, so that the caller sees no change.
    std::string record() const { return result_; }

public slots:
    void accept() override;

private:
    void chooseBitmap();

    CPrompter &prompter_;
    std::string imported_;
    std::string result_;
    QPushButton *okButton_ = nullptr;
    CStylePreview *preview_ = nullptr;
};

} // namespace grix::gui
