#pragma once
// A report list whose cells of chosen columns are edited in place: a double
// click, a click on an already selected cell or a typed key opens an edit box
// over it. The typed text is not
// stored by the list itself; the owner decides what the cell shows.
#include <QTableWidget>

namespace grix::gui {

class CEditListCtrl : public QTableWidget {
    Q_OBJECT
public:
    // `columns` captions with their widths in pixels; `editableColumn` is the
    // one column whose cells open an edit box.
    CEditListCtrl(const QStringList &captions, const QList<int> &widths, int editableColumn, QWidget *parent = nullptr);

    // True while an edit box is open over a cell.
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // Opens the edit box over a cell of the editable column.
    void editCell(int row);

signals:
    // The edit box of (row, editable column) was closed with this text.
    void cellEdited(int row, const QString &text);

protected:
    void commitData(QWidget *editor) override;

private:
    int editableColumn_;
};

} // namespace grix::gui
