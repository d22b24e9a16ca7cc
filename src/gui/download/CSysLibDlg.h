#pragma once
// "内部专用库设置": whether the compile may take glyphs from the panel's own
// system library (GRIX.slm) and which item of it describes the panel.
#include "core/libraries/SystemLibrary.h"

#include <QDialog>

#include <memory>
#include <string>

class QRadioButton;
class QTableWidget;

namespace grix::gui {

// The system-library state the download window keeps while it is open.
struct SystemLibraryChoice {
    bool inUse = false;
    int index = 0;
    // The chosen item's glyph sets; the compile reads them while in use.
    std::shared_ptr<SystemGlyphSets> sets = std::make_shared<SystemGlyphSets>();
};

class CSysLibDlg : public QDialog {
    Q_OBJECT
public:
    // `choice` is shown, and changed when the dialog is confirmed.
    CSysLibDlg(std::string systemLibPath, SystemLibraryChoice &choice, QWidget *parent = nullptr);

public slots:
    void accept() override;

private:
    void fillList();
    void showUse(bool use);

    std::string path_;
    SystemLibraryChoice &choice_;
    QRadioButton *offRadio_ = nullptr;
    QRadioButton *onRadio_ = nullptr;
    QTableWidget *list_ = nullptr;
};

} // namespace grix::gui
