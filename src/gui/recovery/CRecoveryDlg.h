#pragma once
// The copies of projects whose editor ended without saving them, offered at
// start-up: 恢复 opens the chosen copy, 放弃 deletes it, 以后再说 keeps them
// all for the next start.
#include "core/session/Recovery.h"

#include <QDialog>

#include <vector>

class QTreeWidget;

namespace grix::gui {

class CRecoveryDlg : public QDialog {
    Q_OBJECT
public:
    CRecoveryDlg(std::vector<RecoveryCopy> copies, QWidget *parent = nullptr);

    // The copy chosen with 恢复 (after exec returned Accepted).
    const RecoveryCopy &chosen() const { return chosen_; }
    // The copies still offered.
    const std::vector<RecoveryCopy> &copies() const { return copies_; }

private:
    void fillList();
    void recover();
    void discard();

    std::vector<RecoveryCopy> copies_;
    RecoveryCopy chosen_;
    QTreeWidget *list_ = nullptr;
};

} // namespace grix::gui
