/*
 * Sets up CRecordManageDlg for the screen models of screenLib. Rows are named by screenModelName.
 * Below administrator level the dialog is restricted, so models can be changed but not added or
 * deleted. The project's screen is tracked by doc.screenIndex and its name.
 */
#include "gui/manage/CScreenManageDlg.h"

#include "core/libraries/Records.h"
#include "gui/CGRIXDoc.h"
#include "gui/manage/CScreenParameterDlg.h"

namespace grix::gui {

namespace {
ManageDlgTexts screenTexts() {
    return {QStringLiteral("CScreenManageDlg"),     QStringLiteral("显示器管理"),
            QStringLiteral("显示器列表"),           QStringLiteral("序号,40;显示器名称,115"),
            QStringLiteral("添加显示器"),           QStringLiteral("修改显示器"),
            QStringLiteral("删除显示器"),           QStringLiteral("退      出"),
            QStringLiteral("请至少添加一个显示器!")};
}
} // namespace

CScreenManageDlg::CScreenManageDlg(CGRIXDoc &doc, QWidget *parent)
    : CRecordManageDlg(
          doc, screenTexts(), doc.paths().screenLib, [](const std::string &record) { return screenModelName(record); },
          doc.accessLevel != AccessLevel::Administrator, doc.screenIndex, doc.project().screen.name, parent) {}

std::optional<std::string> CScreenManageDlg::editRecord(const std::string &record) {
    // A stored record that parseScreenModel refuses is reported and not opened.
    return runRecordDialog<CScreenParameterDlg>(record, [](const std::string &r) { return parseScreenModel(r); });
}

} // namespace grix::gui
