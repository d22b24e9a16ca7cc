/*
 * Edits the project's alarm settings on a working copy s_: the resource variable, start address,
 * font, character size, and a two-column table of addresses and alarm texts. Each control edit
 * changes s_ and sets changed_. Each structural change rebuilds the table from s_ with its signals
 * blocked, so the table stays a view of s_. Only accept stores s_ in the project. It first refuses
 * an unaligned start, and it records an edit only when the stored form actually differs.
 */
#include "gui/settings/CAlarmSetDlg.h"

#include "core/compiler/AlarmRule.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/Texts.h"
#include "gui/settings/SettingsWidgets.h"
#include "gui/styles/CSelectStyleDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValidator>

namespace grix::gui {

namespace {

constexpr int kCustomBitmaps = 2; // style kind "U"
constexpr int kSizeStep = 4;      // character sizes 4, 8, ... 32 dots
constexpr int kSizeCount = 8;

QStringList sizeNames() {
    QStringList names;
    for (int i = 1; i <= kSizeCount; ++i)
        names << QString::number(i * kSizeStep);
    return names;
}

// Maps a dot size to its combo position, so 12 gives 2. Sizes that are not a multiple of 4 give
// -1, and listPosition decides what a position out of range becomes.
int sizePosition(int dots) { return dots % kSizeStep == 0 ? listPosition(dots / kSizeStep - 1, kSizeCount) : -1; }

// The in-place editor takes only text that has a GBK form and fits the
// 128-byte limit of an alarm text; anything else is refused as typed.
class AlarmTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The whole text is converted on every keystroke, so an unconvertible or over-long edit is
    // refused outright instead of being marked Intermediate.
    State validate(QString &input, int &) const override {
        const Result<std::string> text = utf8ToGbk(input.toStdString());
        return text && text->size() <= kMaxAlarmTextBytes ? Acceptable : Invalid;
    }
};

class AlarmTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The frameless line edit fills the cell. Its validator is parented to the edit and is deleted
    // with it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("alarmTextEditor"));
        edit->setFrame(false);
        edit->setValidator(new AlarmTextValidator(edit));
        return edit;
    }

protected:
    // Return ends the edit and keeps the text; it must not go on to the
    // dialog's default button, which would close the dialog first.
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (auto *edit = qobject_cast<QLineEdit *>(object);
                edit && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // The text is committed before the editor closes, so it reaches the item and
                // triggers itemChanged.
                emit commitData(edit);
                emit closeEditor(edit, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

// Makes a table item, read-only unless editable; address cells always pass false.
QTableWidgetItem *cell(const QString &text, bool editable) {
    auto *item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

CAlarmSetDlg::CAlarmSetDlg(CGRIXDoc &doc, QWidget *parent) : QDialog(parent), doc_(doc) {
    setObjectName(QStringLiteral("CAlarmSetDlg"));
    setWindowTitle(QStringLiteral("报警设置"));
    const CProject &project = doc_.project();
    // variables_ holds the project variable numbers behind the entries of resource_, position for
    // position.
    variables_ = alarmVariables(project);

    auto *group = new QGroupBox(QStringLiteral("报警参数"), this);
    group->setObjectName(QStringLiteral("alarmGroup"));
    resource_ = listBox(group, "resourceCombo", variableNames(project, variables_));
    start_ = numberEdit(group, "startEdit");
    font_ = listBox(group, "fontCombo",
                    {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"), QStringLiteral("隶书")});
    width_ = listBox(group, "widthCombo", sizeNames());
    height_ = listBox(group, "heightCombo", sizeNames());
    addBitmap_ = new QPushButton(QStringLiteral("添加位图"), group);
    addBitmap_->setObjectName(QStringLiteral("addBitmapButton"));
    addBitmap_->setAutoDefault(false);
    auto *form = new QFormLayout(group);
    form->addRow(QStringLiteral("关联资源:"), resource_);
    form->addRow(QStringLiteral("报警起始地址:"), start_);
    form->addRow(QStringLiteral("字体:"), font_);
    form->addRow(QStringLiteral("字宽:"), width_);
    form->addRow(QStringLiteral("字高:"), height_);
    form->addRow(addBitmap_);

    list_ = new QTableWidget(0, 2, this);
    list_->setObjectName(QStringLiteral("alarmList"));
    list_->setHorizontalHeaderLabels({QStringLiteral("地址"), QStringLiteral("报警内容")});
    list_->horizontalHeader()->resizeSection(0, kAddressColumnWidth);
    list_->horizontalHeader()->resizeSection(1, kTextColumnWidth);
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed);
    list_->setItemDelegateForColumn(1, new AlarmTextDelegate(list_));
    list_->setMinimumWidth(kAddressColumnWidth + kTextColumnWidth + 24);

    addAlarm_ = new QPushButton(QStringLiteral("添加报警"), this);
    addAlarm_->setObjectName(QStringLiteral("addAlarmButton"));
    addAlarm_->setAutoDefault(false);
    deleteAlarm_ = new QPushButton(QStringLiteral("删除报警"), this);
    deleteAlarm_->setObjectName(QStringLiteral("deleteAlarmButton"));
    deleteAlarm_->setAutoDefault(false);
    auto *rowButtons = new QHBoxLayout;
    rowButtons->addWidget(addAlarm_);
    rowButtons->addWidget(deleteAlarm_);
    rowButtons->addStretch();
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(list_, 1);
    listColumn->addLayout(rowButtons);

    auto *top = new QHBoxLayout;
    top->addWidget(group);
    top->addLayout(listColumn, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(okCancelRow(this));

    // An empty stored string means nothing is set yet, so defaults are built from the project.
    s_ = project.alarmSettings.empty() ? defaultAlarmSettings(project) : parseAlarmSettings(project.alarmSettings);
    // These run before any connections exist, so loading the stored settings does not set
    // changed_.
    resource_->setCurrentIndex(listPosition(s_.resource, resource_->count()));
    font_->setCurrentIndex(listPosition(s_.font, font_->count()));
    width_->setCurrentIndex(sizePosition(s_.width));
    height_->setCurrentIndex(sizePosition(s_.height));
    showStart();
    rebuildList();

    // Opens the style dialog for custom bitmaps. A cancelled dialog gives an empty reference,
    // which addBitmap ignores.
    chooseBitmap = [this](QWidget *owner) {
        CSelectStyleDlg dlg(doc_.paths().programDir, kCustomBitmaps, owner);
        return dlg.exec() == QDialog::Accepted ? dlg.reference() : std::string();
    };

    connect(resource_, &QComboBox::currentIndexChanged, this, &CAlarmSetDlg::chooseResource);
    connect(start_, &QLineEdit::textEdited, this, &CAlarmSetDlg::onStartEdited);
    for (auto [box, member] : {std::pair{font_, &AlarmSettings::font}, std::pair{width_, &AlarmSettings::width},
                               std::pair{height_, &AlarmSettings::height}}) {
        // Position 0 of a size combo means 4 dots, so sizes store (position + 1) * 4; position 2
        // gives 12. The font stores its position itself.
        const bool isSize = box != font_;
        // An init-capture: clang before 16 cannot capture structured bindings.
        connect(box, &QComboBox::currentIndexChanged, this, [this, field = member, isSize](int position) {
            if (position < 0)
                return;
            s_.*field = isSize ? (position + 1) * kSizeStep : position;
            changed_ = true;
        });
    }
    connect(addBitmap_, &QPushButton::clicked, this, &CAlarmSetDlg::addBitmap);
    connect(addAlarm_, &QPushButton::clicked, this, &CAlarmSetDlg::addAlarm);
    connect(deleteAlarm_, &QPushButton::clicked, this, &CAlarmSetDlg::deleteAlarm);
    // currentRow_ survives rebuilds, which clear the view's current cell. The -1 reported while
    // clearing is ignored.
    connect(list_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            currentRow_ = row;
    });
    connect(list_, &QTableWidget::itemChanged, this, &CAlarmSetDlg::onTextChanged);
}

const Variable *CAlarmSetDlg::variable() const {
    return variableAt(doc_.project(), variables_, resource_->currentIndex());
}

// Shows s_.start in the variable's radix, or in decimal without a variable, and keeps that text as
// the fallback for rejected typing.
void CAlarmSetDlg::showStart() {
    const Variable *v = variable();
    previousStart_ = QString::fromStdString(formatInRadix(s_.start, v ? v->radix : 10));
    start_->setText(previousStart_);
}

// chooseAlarmResource adapts s_ to the new variable; the start and the table are then redrawn from
// it.
void CAlarmSetDlg::chooseResource(int position) {
    if (position < 0)
        return;
    chooseAlarmResource(s_, doc_.project(), position);
    changed_ = true;
    showStart();
    rebuildList();
}

// Without a variable the text reverts. Otherwise filterAlarmStart judges the typed text against
// the last good one, and showFiltered puts the outcome in the edit. The table is rebuilt only when
// the result parses and differs from s_.start.
void CAlarmSetDlg::onStartEdited(const QString &typed) {
    const Variable *v = variable();
    if (!v) { // no variable to count the bits of: the address stays
        start_->setText(previousStart_);
        return;
    }
    showFiltered(start_, previousStart_, filterAlarmStart(*v, previousStart_.toStdString(), typed.toStdString()));
    bool ok = false;
    // Parsed in the variable's radix, so 17 in radix 8 gives 15.
    const int start = start_->text().toInt(&ok, v->radix);
    if (!ok || start == s_.start)
        return;
    setAlarmStart(s_, *v, start);
    changed_ = true;
    rebuildList();
}

// Only the user's edits arrive here, because rebuildList blocks the table's signals while it fills
// it. Address cells in column 0 are ignored.
void CAlarmSetDlg::onTextChanged(QTableWidgetItem *item) {
    const Variable *v = variable();
    if (!v || item->column() != 1)
        return;
    // A text without a GBK form cannot be stored; the rebuild shows the old one.
    if (const Result<std::string> text = utf8ToGbk(item->text().toStdString());
        text && editAlarmText(s_, *v, item->row(), *text))
        changed_ = true;
    // The list is rebuilt once the view has closed its editor on the old rows.
    QMetaObject::invokeMethod(this, &CAlarmSetDlg::rebuildList, Qt::QueuedConnection);
}

// Lists one row per alarm text with its computed address, plus one empty editable row for a new
// alarm unless alarmListFull reports the list full. With no variable the table stays empty and no
// row is current. currentRow_ is kept while it is still inside the table and then restored as the
// current cell.
void CAlarmSetDlg::rebuildList() {
    const QSignalBlocker block(list_);
    list_->setRowCount(0);
    const Variable *v = variable();
    if (!v) {
        currentRow_ = -1;
        return;
    }
    const int count = static_cast<int>(s_.texts.size());
    const int rows = count + (alarmListFull(s_, *v) ? 0 : 1);
    list_->setRowCount(rows);
    for (int i = 0; i < count; ++i) {
        list_->setItem(i, 0, cell(gbkDisplay(alarmAddressText(*v, s_.start, i)), false));
        list_->setItem(i, 1, cell(gbkDisplay(s_.texts[static_cast<std::size_t>(i)]), true));
    }
    if (rows > count) {
        list_->setItem(count, 0, cell({}, false));
        list_->setItem(count, 1, cell({}, true));
    }
    if (currentRow_ >= rows)
        currentRow_ = -1;
    if (currentRow_ >= 0)
        list_->setCurrentCell(currentRow_, 1);
}

// Needs a variable, a row inside the table and a chooser, and a cancelled choice changes nothing.
// After the insert, the row's text cell is opened for editing again.
void CAlarmSetDlg::addBitmap() {
    const Variable *v = variable();
    if (!v || currentRow_ < 0 || currentRow_ >= list_->rowCount() || !chooseBitmap)
        return;
    const std::string reference = chooseBitmap(this);
    if (reference.empty())
        return;
    if (insertAlarmBitmap(s_, *v, currentRow_, reference))
        changed_ = true;
    rebuildList();
    list_->setFocus();
    if (currentRow_ >= 0)
        list_->editItem(list_->item(currentRow_, 1));
}

void CAlarmSetDlg::addAlarm() {
    const Variable *v = variable();
    if (!v || alarmListFull(s_, *v))
        return; // no row for a new alarm
    // The row just past the texts is the empty row that rebuildList adds whenever the list is not
    // full.
    currentRow_ = static_cast<int>(s_.texts.size());
    list_->setCurrentCell(currentRow_, 1);
    list_->setFocus();
    list_->editItem(list_->item(currentRow_, 1));
}

// An alarm is deleted by storing an empty text for its row through editAlarmText.
void CAlarmSetDlg::deleteAlarm() {
    const Variable *v = variable();
    const int row = list_->currentRow();
    if (!v || row < 0 || row >= static_cast<int>(s_.texts.size()))
        return; // the empty row holds no alarm
    if (editAlarmText(s_, *v, row, std::string()))
        changed_ = true;
    rebuildList();
}

void CAlarmSetDlg::accept() {
    CProject &project = doc_.project();
    // The alignment check runs only after a change, so settings left untouched close even when
    // their stored start is not aligned.
    if (changed_ && !alarmStartAligned(s_.start)) {
        doc_.prompter().tell(this, QString::fromStdString(alarmStartFault(project.deviceName)));
        start_->setFocus();
        start_->selectAll();
        return;
    }
    if (changed_) {
        // Comparing the stored string before and after keeps doc_.edited from running when storing
        // produced the same settings.
        const std::string before = project.alarmSettings;
        storeAlarmSettings(project, s_);
        if (project.alarmSettings != before)
            doc_.edited("报警设置", kSettingsChanged);
    }
    QDialog::accept();
}

} // namespace grix::gui
