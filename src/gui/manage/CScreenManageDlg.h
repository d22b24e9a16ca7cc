#pragma once
// "显示器管理": the screen models of screen.lib. At the display manager's
// access level models can only be changed (their keys), not added or deleted.
#include "gui/manage/CRecordManageDlg.h"

namespace grix::gui {

class CScreenManageDlg : public CRecordManageDlg {
    Q_OBJECT
public:
    CScreenManageDlg(CGRIXDoc &doc, QWidget *parent = nullptr);

protected:
    std::optional<std::string> editRecord(const std::string &record) override;
};

} // namespace grix::gui
