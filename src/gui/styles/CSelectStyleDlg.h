#pragma once
// Picks one style of a kind from the style libraries and returns its style
// reference: the kind letter ("L", "H" or "U") and the four-digit number.
#include <QDialog>

#include <string>
#include <vector>

class QTreeWidget;

namespace grix::gui {

class CStylePreview;

class CSelectStyleDlg : public QDialog {
    Q_OBJECT
public:
    // kind: 0 lamp ("L"), 1 function key ("H"), 2 custom bitmap ("U").
    // programDir holds style.lib and the three style libraries.
    CSelectStyleDlg(const std::string &programDir, int kind, QWidget *parent = nullptr);

    // The chosen reference, e.g. "H0012"; empty when nothing was chosen.
    std::string reference() const { return reference_; }

public slots:
    void accept() override;

private:
    void load();
    void onSelectionChanged();

    std::string programDir_;
    int kind_ = 0;
    std::string reference_;
    std::vector<std::string> records_;
    QTreeWidget *list_ = nullptr;
    CStylePreview *preview_ = nullptr;
};

} // namespace grix::gui
