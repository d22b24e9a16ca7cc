/*
 * Byte-variable form of CVariableDlg: passes true where the bit-variable dialog passes false;
 * CCommDeviceDlg chooses between the two.
 */
#pragma once
#include "gui/manage/CVariableDlg.h"

namespace grix::gui {

// "添加字节变量" / "修改字节变量".
class CAddByteVariableDlg : public CVariableDlg {
    Q_OBJECT
public:
    CAddByteVariableDlg(CGRIXDoc &doc, const std::string &record, QWidget *parent = nullptr)
        : CVariableDlg(doc, record, true, parent) {}
};

} // namespace grix::gui
