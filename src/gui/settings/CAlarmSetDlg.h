#pragma once
// "报警设置": binds the alarm list to a run of bits of one bit variable; one
// message per bit (custom bitmaps may be embedded) and one font and size for
// all messages.
#include "core/settings/AlarmSettings.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace grix::gui {

class CGRIXDoc;

class CAlarmSetDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAddressColumnWidth = 60;
    static constexpr int kTextColumnWidth = 315;

    CAlarmSetDlg(CGRIXDoc &doc, QWidget *parent = nullptr);

    // Picks the custom bitmap that "添加位图" inserts and returns its style
    // reference, empty when none was chosen. Opens the style selection
    // dialog for custom bitmaps unless replaced.
    std::function<std::string(QWidget *parent)> chooseBitmap;

    QTableWidget *alarmList() const { return list_; }
    // The row "添加位图" works on; -1 when none.
    int currentRow() const { return currentRow_; }

public slots:
    // Stores the record when something was changed in the dialog.
    void accept() override;

private:
    const Variable *variable() const;
    void chooseResource(int position);
    void onStartEdited(const QString &typed);
    void onTextChanged(QTableWidgetItem *item);
    void addBitmap();
    void addAlarm();
    void deleteAlarm();
    void rebuildList();
    void showStart();

    CGRIXDoc &doc_;
    std::vector<int> variables_;
    AlarmSettings s_;
    bool changed_ = false;
    int currentRow_ = 0;
    QComboBox *resource_ = nullptr;
    QLineEdit *start_ = nullptr;
    QString previousStart_;
    QComboBox *font_ = nullptr;
    QComboBox *width_ = nullptr;
    QComboBox *height_ = nullptr;
    QPushButton *addBitmap_ = nullptr;
    QPushButton *addAlarm_ = nullptr;
    QPushButton *deleteAlarm_ = nullptr;
    QTableWidget *list_ = nullptr;
};

} // namespace grix::gui
