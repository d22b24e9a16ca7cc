#pragma once
// The "检查" dock: the lint findings of the open project, refreshed after
// every compile and on demand. A double click on a finding shows its
// picture and selects its organ in the editor.
#include "core/insight/Lint.h"

#include <QDockWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace grix::gui {

class CGRIXDoc;
class CGRIXView;

class CInsightDock : public QDockWidget {
    Q_OBJECT
public:
    CInsightDock(CGRIXDoc &doc, CGRIXView &view, QWidget *parent = nullptr);

    // Checks the project as it stands (the current picture included) and
    // lists what was found.
    void runLint();
    const std::vector<Finding> &findings() const { return findings_; }
    QTreeWidget *list() const { return list_; }

private:
    void showFinding(QTreeWidgetItem *row);
    // The main window keeps a fixed size; it follows the dock in and out.
    void refitWindow();

    CGRIXDoc &doc_;
    CGRIXView &view_;
    QTreeWidget *list_ = nullptr;
    QLabel *summary_ = nullptr;
    QPushButton *runButton_ = nullptr;
    std::vector<Finding> findings_;
};

} // namespace grix::gui
