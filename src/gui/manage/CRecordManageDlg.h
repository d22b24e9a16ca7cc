#pragma once
// The common frame of the two library management dialogs: a list of the
// records of one record-list file with add, change, delete and exit. Edits
// stay in the dialog until it is left; only then is the file rewritten.
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;

namespace grix::gui {

class CGRIXDoc;

struct ManageDlgTexts {
    QString objectName;
    QString caption;
    QString listCaption;
    QString columns;
    QString addText;
    QString changeText;
    QString deleteText;
    QString exitText;
    QString emptyMessage; // shown when leaving with an empty list
};

class CRecordManageDlg : public QDialog {
    Q_OBJECT
public:
    const std::vector<std::string> &records() const { return records_; }
    bool changed() const { return changed_; }
    // True once the library has been rewritten on leaving.
    bool written() const { return written_; }
    // False when the library could not be read whole: the dialog must not be
    // shown, since leaving it would write a list without the unread records.
    // The reason has been told already.
    bool loaded() const { return loaded_; }
    // Position of the open project's record after the edits, -1 when it was
    // deleted (or none was active); whether that record was changed.
    int activeRow() const { return activeRow_; }
    bool activeChanged() const {
        return activeRow_ >= 0 && records_[static_cast<std::size_t>(activeRow_)] != activeRecord_;
    }

public slots:
    // "退出" is the dialog's cancel command: Escape and the close box take it too.
    void reject() override;

protected:
    // `restricted`: models may be neither added nor deleted (display manager).
    // `activeRow`, `activeName`: where the open project's record was found
    // and its name (-1 when no project is set up).
    CRecordManageDlg(CGRIXDoc &doc, const ManageDlgTexts &texts, std::string libraryPath,
                     std::function<std::string(const std::string &)> nameOf, bool restricted, int activeRow,
                     const std::string &activeName, QWidget *parent);
    // Opens the record dialog; empty text for a new record. Returns the new
    // record, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> editRecord(const std::string &record) = 0;
    CGRIXDoc &doc() { return doc_; }
    // Runs the record dialog `Dlg` on `record`. A damaged record is not
    // opened (the dialog would show made-up fields): `parse` names the fault.
    template <typename Dlg, typename Parse>
    std::optional<std::string> runRecordDialog(const std::string &record, Parse parse) {
        if (!record.empty()) {
            const auto parsed = parse(record);
            if (!parsed) {
                refuse(parsed.message());
                return std::nullopt;
            }
        }
        Dlg dlg(doc_, record, this);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        return dlg.record();
    }

private:
    void refuse(const std::string &message);
    void addRow(const std::string &record);
    void followSelection();
    void onAdd();
    void onChange();
    void onDelete();

    CGRIXDoc &doc_;
    std::string libraryPath_;
    std::function<std::string(const std::string &)> nameOf_;
    bool restricted_ = false;
    QString emptyMessage_;
    std::vector<std::string> records_;
    bool changed_ = false;
    bool written_ = false;
    bool loaded_ = false;
    int activeRow_ = -1;
    std::string activeRecord_;
    int lastRow_ = -1;
    QTreeWidget *list_ = nullptr;
    QPushButton *addButton_ = nullptr;
    QPushButton *changeButton_ = nullptr;
    QPushButton *deleteButton_ = nullptr;
};

} // namespace grix::gui
