#pragma once
// The "检查" dock: the lint findings of the open project, refreshed after
// every compile and on demand. A double click on a finding shows its
// picture and selects its organ in the editor. Once the project changes the
// findings are marked stale (their slots may hold other organs now); a
// double click on a stale finding checks anew first.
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
    bool stale() const { return stale_; }
    QTreeWidget *list() const { return list_; }

private:
    void showFinding(QTreeWidgetItem *row);
    void showFinding(const Finding &f);
    void recheckAndShow(const Finding &f);
    // A fingerprint of what lint reads (selection marks aside).
    std::size_t projectFingerprint() const;
    void markStaleIfChanged();
    // The main window keeps a fixed size; it follows the dock in and out.
    void refitWindow();

    CGRIXDoc &doc_;
    CGRIXView &view_;
    QTreeWidget *list_ = nullptr;
    QLabel *summary_ = nullptr;
    QPushButton *runButton_ = nullptr;
    std::vector<Finding> findings_;
    std::size_t checked_ = 0; // fingerprint of the project the findings are about
    bool stale_ = false;
};

} // namespace grix::gui
