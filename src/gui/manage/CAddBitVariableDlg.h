/*
 * Bit-variable form of CVariableDlg: passes false as its third argument, where the byte-variable
 * dialog passes true.
 */
#pragma once
#include "gui/manage/CVariableDlg.h"

namespace grix::gui {

// "添加位变量" / "修改位变量".
class CAddBitVariableDlg : public CVariableDlg {
    Q_OBJECT
public:
    CAddBitVariableDlg(CGRIXDoc &doc, const std::string &record, QWidget *parent = nullptr)
        : CVariableDlg(doc, record, false, parent) {}
};

} // namespace grix::gui
