#pragma once
// "通讯设备管理": the comm devices of device.lib (administrator only).
#include "gui/manage/CRecordManageDlg.h"

namespace grix::gui {

class CCommDeviceManageDlg : public CRecordManageDlg {
    Q_OBJECT
public:
    CCommDeviceManageDlg(CGRIXDoc &doc, QWidget *parent = nullptr);

protected:
    std::optional<std::string> editRecord(const std::string &record) override;
};

} // namespace grix::gui
