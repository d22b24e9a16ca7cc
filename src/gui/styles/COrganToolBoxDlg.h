#pragma once
// "元件工具箱": lists the styles of one kind and adds, changes, deletes and
// describes them. Works directly on the style files; the counts and
// descriptions of style.lib are kept while the dialog is open and written on
// every change of kind, after add and delete, and on closing.
#include "core/styles/StyleLibrary.h"

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace grix::gui {

class CGRIXDoc;
class CStylePreview;

class COrganToolBoxDlg : public QDialog {
    Q_OBJECT
public:
    COrganToolBoxDlg(CGRIXDoc &doc, QWidget *parent = nullptr);

    // True when a style was added, changed or deleted: the caller refreshes the
    // picture bitmaps of an open project and redraws.
    bool stylesChanged() const { return stylesChanged_; }

public slots:
    void done(int result) override;

private:
    void fillList();
    void clearSelection();
    void showButtons();
    bool writeIndex();
    void onSelectionChanged();
    void onDescriptionEdited(const QString &text);
    void onKindClicked(int kind);
    void onAdd();
    void onChange();
    void onDelete();

    CGRIXDoc &doc_;
    std::string dir_;
    StyleKind kind_ = StyleKind::Lamp;
    StyleIndex index_;
    bool indexLoaded_ = false;
    std::vector<std::string> records_; // of the shown kind
    int selected_ = -1;
    bool stylesChanged_ = false;

    QTreeWidget *list_ = nullptr;
    QButtonGroup *kinds_ = nullptr;
    QLineEdit *descriptionEdit_ = nullptr;
    CStylePreview *preview_ = nullptr;
    QPushButton *addButton_ = nullptr;
    QPushButton *deleteButton_ = nullptr;
    QPushButton *changeButton_ = nullptr;
};

} // namespace grix::gui
