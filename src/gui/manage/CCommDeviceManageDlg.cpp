/*
 * Sets up CRecordManageDlg for the comm devices of deviceLib. Rows are named by commDeviceName,
 * adding and deleting are allowed at every access level, and the project's device is tracked by
 * doc.deviceIndex and its deviceName.
 */
#include "gui/manage/CCommDeviceManageDlg.h"

#include "core/libraries/Records.h"
#include "gui/CGRIXDoc.h"
#include "gui/manage/CCommDeviceDlg.h"

namespace grix::gui {

namespace {
ManageDlgTexts deviceTexts() {
    return {QStringLiteral("CCommDeviceManageDlg"),   QStringLiteral("通讯设备管理"),
            QStringLiteral("通讯设备列表"),           QStringLiteral("序号,40;通讯设备,115"),
            QStringLiteral("添加通讯设备"),           QStringLiteral("修改通讯设备"),
            QStringLiteral("删除通讯设备"),           QStringLiteral("退        出"),
            QStringLiteral("请至少添加一个通讯设备!")};
}
} // namespace

CCommDeviceManageDlg::CCommDeviceManageDlg(CGRIXDoc &doc, QWidget *parent)
    : CRecordManageDlg(
          doc, deviceTexts(), doc.paths().deviceLib, [](const std::string &record) { return commDeviceName(record); },
          false, doc.deviceIndex, doc.project().deviceName, parent) {}

// A stored record that parseCommDevice refuses is reported and not opened; any other record is
// edited in CCommDeviceDlg.
std::optional<std::string> CCommDeviceManageDlg::editRecord(const std::string &record) {
    return runRecordDialog<CCommDeviceDlg>(record, [](const std::string &r) { return parseCommDevice(r); });
}

} // namespace grix::gui
