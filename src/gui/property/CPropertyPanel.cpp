/*
 * The property area: a single widget holding a fixed pool of controls. They are created once,
 * hidden, and looked up by Control id in controls_. showType hides the previous panel's controls
 * and runs the layout for the new type; place shows each control and records it in shown_. fill
 * then copies the record into the controls while filling_ is set. Typed changes arrive through
 * onNumberEdited. Most are filtered and written at once with writeField. Position, size and limit
 * edits stay pending until Enter or focus loss, which eventFilter passes to commitPendingEdit.
 * previous_ holds each edit's last accepted text, so a refused entry can be restored.
 */
#include "gui/property/CPropertyPanel.h"

#include "core/model/Extents.h"
#include "core/model/Project.h"
#include "core/model/PropertyEdits.h"
#include "core/text/Fields.h"
#include "core/text/Filters.h"
#include "core/text/Gbk.h"
#include "gui/CGRIXDoc.h"
#include "gui/CPrompter.h"
#include "gui/CanvasPainter.h"
#include "gui/Texts.h"
#include "gui/property/CEditListCtrl.h"
#include "gui/styles/CSelectStyleDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace grix::gui {

namespace {

// Minimum size of the area; setAreaHeight never goes below kAreaHeight.
constexpr int kAreaWidth = 438;
constexpr int kAreaHeight = 240;

// A control id with its UTF-8 caption, which qs converts.
struct Caption {
    Control id;
    const char *text;
};

constexpr Caption kGroups[] = {{Control::PositionGroup, "坐标"}, {Control::FontGroup, "字体"},
                               {Control::ResourceGroup, "资源"}, {Control::DisplayGroup, "显示"},
                               {Control::ControlGroup, "控制"},  {Control::BehaviourGroup, "行为"}};

constexpr Caption kLabels[] = {
    {Control::XLabel, "X:"},
    {Control::YLabel, "Y:"},
    {Control::WidthLabel, "宽:"},
    {Control::HeightLabel, "高:"},
    {Control::FontLabel, "字体:"},
    {Control::CharWidthLabel, "宽:"},
    {Control::CharHeightLabel, "高:"},
    {Control::InfoLabel, "信息设定:"},
    {Control::VariableLabel, "类型:"},
    {Control::AddressLabel, "地址:"},
    {Control::UnitCountLabel, "个数:"},
    {Control::ModeLabel, "模式:"},
    {Control::DigitsLabel, "位数:"},
    {Control::DecimalsLabel, "小数位:"},
    {Control::UpperLabel, "输入上限:"},
    {Control::LowerLabel, "输入下限:"},
    {Control::EngUpperLabel, "工程量上限:"},
    {Control::EngLowerLabel, "工程量下限:"},
    {Control::State0Label, "指示灯状态0:"},
    {Control::State1Label, "指示灯状态1:"},
    {Control::DirectionLabel, "方向:"},
    {Control::FullScaleLabel, "满刻度值:"},
    {Control::ZeroScaleLabel, "零刻度值:"},
    {Control::PointsLabel, "数据采集:"},
    {Control::PointsUnitLabel, "点"},
    {Control::IntervalLabel, "采样间隔:"},
    {Control::IntervalUnitLabel, "秒"},
    {Control::DescriptionLabel, "画面描述:"},
    {Control::UpPictureLabel, "按“∧”键至画面号:"},
    {Control::DownPictureLabel, "按“∨”键至画面号:"},
    {Control::KeyLabel, "按键选择:"},
    {Control::FunctionLabel, "功能选择:"},
    {Control::SetValueLabel, "设定数值:"},
    {Control::JumpLabel, "跳转至:"},
};

// Every one of these edits routes textEdited to onNumberEdited, the text and description edits
// included; only user edits, not setText, reach it.
constexpr Control kEdits[] = {Control::XEdit,           Control::YEdit,           Control::WidthEdit,
                              Control::HeightEdit,      Control::TextEdit,        Control::AddressEdit,
                              Control::DigitsEdit,      Control::DecimalsEdit,    Control::UpperEdit,
                              Control::LowerEdit,       Control::EngUpperEdit,    Control::EngLowerEdit,
                              Control::State1Edit,      Control::State0Edit,      Control::PointsEdit,
                              Control::IntervalEdit,    Control::DescriptionEdit, Control::UpPictureEdit,
                              Control::DownPictureEdit, Control::SetValueEdit,    Control::JumpPictureEdit};

constexpr Caption kChecks[] = {{Control::ReverseCheck, "反相显示"}, {Control::VectorCheck, "矢量"},
                               {Control::SignedCheck, "有符号数"},  {Control::SettableCheck, "设定"},
                               {Control::EncryptedCheck, "加密"},   {Control::LimitCheck, "上下限"},
                               {Control::HiddenCheck, "隐形"}};

constexpr Caption kButtons[] = {{Control::AddBitmapButton, "添加位图"},
                                {Control::VectorSizeButton, "设置"},
                                {Control::State0StyleButton, "状态0样式设定"},
                                {Control::State1StyleButton, "状态1样式设定"},
                                {Control::KeyStyleButton, "按键样式"}};

// Captions take consecutive Control ids starting at firstId, stepped by nextControl.
struct RadioGroup {
    Control firstId;
    std::initializer_list<const char *> captions;
};

const RadioGroup kRadioGroups[] = {
    {Control::DecimalRadio, {"十进制", "HEX/BCD"}},
    {Control::SetCoilRadio, {"设定线圈", "设定寄存器", "画面跳转", "配方处理"}},
    {Control::CoilOnRadio, {"设定ON", "设定OFF", "取反", "瞬时ON"}},
    {Control::RationUploadRadio, {"配方上传", "配方下传"}},
    {Control::JumpPictureRadio, {"画面", "报警画面"}},
};

// Captions for the parent group box, indexed by panel type.
const char *const kPanelCaptions[] = {"静态信息属性", "动态信息属性", "数据显示属性", "功能按键属性",
                                      "指示灯属性",   "柱状图属性",   "趋势图属性",   "画面属性"};

QString qs(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

// Default style and font choosers are installed before the controls are built.
CPropertyPanel::CPropertyPanel(CGRIXDoc &doc, BitmapList &pictureBitmaps, QWidget *parent)
    : QWidget(parent), doc_(doc), bitmaps_(pictureBitmaps) {
    setObjectName(QStringLiteral("CPropertyPanel"));
    setGeometry(0, 0, kAreaWidth, kAreaHeight);
    // A cancelled selection yields an empty reference.
    chooseStyle_ = [this](int kind) {
        CSelectStyleDlg dlg(doc_.paths().programDir, kind, window());
        if (dlg.exec() != QDialog::Accepted)
            return std::string();
        return dlg.reference();
    };
    // Returns a pixel height. A point size is converted with the vertical logical DPI: 12 pt at 96
    // dpi gives lround(12 × 96 / 72) = 16.
    chooseFont_ = [this](const QFont &initial) -> std::optional<int> {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, initial, window());
        if (!ok)
            return std::nullopt;
        if (font.pixelSize() > 0)
            return font.pixelSize();
        return static_cast<int>(std::lround(font.pointSizeF() * logicalDpiY() / 72.0));
    };
    createControls();
}

// Line edits and combos take no caption; every other kind does. Each control starts hidden until a
// layout places it, and it replaces any earlier entry with the same id.
template <typename T> T *CPropertyPanel::make(Control id, const QString &caption) {
    T *w = nullptr;
    if constexpr (std::is_same_v<T, QLineEdit> || std::is_same_v<T, QComboBox>)
        w = new T(this);
    else
        w = new T(caption, this);
    w->setObjectName(controlName(id));
    w->hide();
    controls_[id] = w;
    return w;
}

void CPropertyPanel::createControls() {
    // Groups first, so that the controls placed over them stay on top.
    for (const Caption &g : kGroups)
        make<QGroupBox>(g.id, qs(g.text));
    for (const Caption &l : kLabels)
        make<QLabel>(l.id, qs(l.text));
    // Kept out of controls_ and placed outside the widget at (-100, -100).
    auto *outOfSight = new QLabel(this);
    outOfSight->setObjectName(controlName(Control::OutOfSightLabel));
    outOfSight->setGeometry(-100, -100, 1, 1);
    outOfSight->hide();

    for (Control id : kEdits) {
        auto *edit = make<QLineEdit>(id);
        connect(edit, &QLineEdit::textEdited, this, [this, id] { onNumberEdited(id); });
    }
    for (Control id : {Control::State1Edit, Control::State0Edit})
        edit(id)->setReadOnly(true);
    // These eight edits are watched by eventFilter, which commits them on focus loss or Enter.
    for (Control id : {Control::XEdit, Control::YEdit, Control::WidthEdit, Control::HeightEdit, Control::UpperEdit,
                       Control::LowerEdit, Control::EngUpperEdit, Control::EngLowerEdit})
        control(id)->installEventFilter(this);

    auto *font = make<QComboBox>(Control::FontCombo);
    font->addItems({QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"), QStringLiteral("隶书")});
    for (Control id : {Control::CharWidthCombo, Control::CharHeightCombo}) {
        auto *size = make<QComboBox>(id);
        // Gives the sizes 4, 8, …, 32, so index 1 is 8 and index 3 is 16.
        for (int v = 4; v <= 32; v += 4)
            size->addItem(QString::number(v));
    }
    // A size that is not on the list leaves the selection as it was: start
    // from the sizes of a new organ.
    combo(Control::CharWidthCombo)->setCurrentIndex(1);
    combo(Control::CharHeightCombo)->setCurrentIndex(3);
    for (Control id : {Control::FontCombo, Control::CharWidthCombo, Control::CharHeightCombo})
        connect(combo(id), &QComboBox::activated, this, [this, id] { onFontChosen(id); });

    for (Control id : {Control::ByteVariableCombo, Control::BitVariableCombo}) {
        auto *combo = make<QComboBox>(id);
        connect(combo, &QComboBox::activated, this, [this, id] { onVariableChosen(id); });
    }
    auto *units = make<QComboBox>(Control::UnitCountCombo);
    units->addItems({QStringLiteral("1"), QStringLiteral("2")});
    connect(units, &QComboBox::activated, this, [this] { onUnitCountChosen(); });
    auto *kind = make<QComboBox>(Control::DataKindCombo);
    kind->addItems({QStringLiteral("原始数据"), QStringLiteral("工程数据")});
    connect(kind, &QComboBox::activated, this, [this] { onDataKindChosen(); });
    auto *direction = make<QComboBox>(Control::DirectionCombo);
    direction->addItems(
        {QStringLiteral("向上"), QStringLiteral("向下"), QStringLiteral("向左"), QStringLiteral("向右")});
    connect(direction, &QComboBox::activated, this, [this] { onDirectionChosen(); });
    auto *keys = make<QComboBox>(Control::KeyCombo);
    connect(keys, &QComboBox::activated, this, [this] { onKeyChosen(); });

    for (const Caption &c : kChecks) {
        auto *box = make<QCheckBox>(c.id, qs(c.text));
        const Control id = c.id;
        connect(box, &QCheckBox::clicked, this, [this, id] { onCheckClicked(id); });
    }
    for (const Caption &b : kButtons)
        make<QPushButton>(b.id, qs(b.text));
    connect(button(Control::AddBitmapButton), &QAbstractButton::clicked, this, [this] { onAddBitmap(); });
    connect(button(Control::VectorSizeButton), &QAbstractButton::clicked, this, [this] { onVectorFontSize(); });
    connect(button(Control::State0StyleButton), &QAbstractButton::clicked, this, [this] { onLampStyle(0); });
    connect(button(Control::State1StyleButton), &QAbstractButton::clicked, this, [this] { onLampStyle(1); });
    connect(button(Control::KeyStyleButton), &QAbstractButton::clicked, this, [this] { onKeyStyle(); });

    for (const RadioGroup &g : kRadioGroups) {
        auto *group = new QButtonGroup(this);
        Control id = g.firstId;
        for (const char *caption : g.captions) {
            // Each button's id in the group is its Control value, so idClicked can be cast back to
            // the radio's Control.
            group->addButton(make<QRadioButton>(id, qs(caption)), static_cast<int>(id));
            id = nextControl(id, 1);
        }
        connect(group, &QButtonGroup::idClicked, this,
                [this](int clicked) { onRadioField(static_cast<Control>(clicked)); });
    }

    // Column 0 holds the state number and is made non-editable below; column 1, the display text,
    // is the editable column.
    stateList_ = new CEditListCtrl({QStringLiteral("数值"), QStringLiteral("显示内容")}, {40, 277}, 1, this);
    stateList_->setObjectName(controlName(Control::StateList));
    stateList_->setRowCount(dynamicInfo::kStateCount);
    stateList_->verticalHeader()->setDefaultSectionSize(18);
    for (int row = 0; row < dynamicInfo::kStateCount; ++row) {
        auto *value = new QTableWidgetItem(QString::number(row));
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        stateList_->setItem(row, 0, value);
        stateList_->setItem(row, 1, new QTableWidgetItem());
    }
    stateList_->hide();
    controls_[Control::StateList] = stateList_;
    connect(stateList_, &CEditListCtrl::cellEdited, this, &CPropertyPanel::onStateCellEdited);
    // A cleared current cell (row -1) keeps the last row.
    connect(stateList_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            stateRow_ = row;
    });
}

// Returns null for an id that was never created.
QWidget *CPropertyPanel::control(Control id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QLineEdit *CPropertyPanel::edit(Control id) const { return qobject_cast<QLineEdit *>(control(id)); }
QComboBox *CPropertyPanel::combo(Control id) const { return qobject_cast<QComboBox *>(control(id)); }
QCheckBox *CPropertyPanel::checkBox(Control id) const { return qobject_cast<QCheckBox *>(control(id)); }
QAbstractButton *CPropertyPanel::button(Control id) const { return qobject_cast<QAbstractButton *>(control(id)); }

// shown_ lists what the current layout showed, so the next showType can hide it. raise keeps the
// control above the groups.
void CPropertyPanel::place(Control id, int left, int top, int width, int height) {
    QWidget *w = control(id);
    if (!w)
        return;
    w->setGeometry(left, top, width, height);
    w->show();
    w->raise();
    shown_.push_back(id);
}

// The group is lowered beneath the controls placed over it.
void CPropertyPanel::placeGroup(Control id, int left, int top, int width, int height) {
    place(id, left, top, width, height);
    control(id)->lower();
}

CProject &CPropertyPanel::project() { return doc_.project(); }

// The picture panel, or a focusOrgan outside 1..kMaxOrgans, resolves to element 0, the picture's
// own record. The result is a reference into the current picture's records.
std::string &CPropertyPanel::record() {
    CProject &p = project();
    if (type_ == kPicturePanel || p.focusOrgan < 1 || p.focusOrgan > kMaxOrgans)
        return p.current()[0];
    return p.current()[static_cast<std::size_t>(p.focusOrgan)];
}

// ---------------------------------------------------------------------------
// Switching and filling

void CPropertyPanel::setAreaHeight(int height) {
    // The parent group box, when there is one, takes the same height.
    height = std::max(height, kAreaHeight);
    resize(kAreaWidth, height);
    if (auto *group = qobject_cast<QGroupBox *>(parentWidget()))
        group->setFixedHeight(height);
}

void CPropertyPanel::showType(int type) {
    // A type outside kNoPanel..kPicturePanel becomes -1.
    if (type < kNoPanel || type > kPicturePanel)
        type = -1;
    // Nothing typed into the old panel may be committed into the new record.
    pending_ = None;
    waitingRows_ = 0;
    // For an unchanged type other than a function key, the shown controls are not hidden first;
    // the layout places the same ones again.
    if (type != type_ || type == OrganType::FunctionKey) // a key's sub-panel depends on its function
        for (Control id : shown_)
            if (QWidget *w = control(id))
                w->hide();
    shown_.clear();
    type_ = type;
    keyFunction_ = -1;
    if (auto *group = qobject_cast<QGroupBox *>(parentWidget()))
        group->setTitle(type != kNoPanel ? qs(kPanelCaptions[type]) : QStringLiteral("属性区"));
    // Each switch starts at the minimum height.
    setAreaHeight(kAreaHeight);
    if (type == kNoPanel)
        return;
    switch (static_cast<OrganType>(type)) {
    case OrganType::StaticInfo:
        layoutStaticInfo();
        break;
    case OrganType::DynamicInfo:
        layoutDynamicInfo();
        break;
    case OrganType::DataDisplay:
        layoutDataDisplay();
        break;
    case OrganType::FunctionKey:
        layoutFunctionKey();
        break;
    case OrganType::IndicatorLamp:
        layoutLamp();
        break;
    case OrganType::BarGraph:
        layoutBarGraph();
        break;
    case OrganType::TrendGraph:
        layoutTrendGraph();
        break;
    default:
        layoutPicture();
        break;
    }
    fill();
}

// While filling_ is set, onNumberEdited ignores every change.
void CPropertyPanel::fill() {
    filling_ = true;
    // Controls shared by several panels start enabled; each panel disables its own.
    for (auto &[id, w] : controls_)
        w->setEnabled(true);
    switch (static_cast<OrganType>(type_)) {
    case OrganType::StaticInfo:
        fillStaticInfo();
        break;
    case OrganType::DynamicInfo:
        fillDynamicInfo();
        break;
    case OrganType::DataDisplay:
        fillDataDisplay();
        break;
    case OrganType::FunctionKey:
        fillFunctionKey();
        break;
    case OrganType::IndicatorLamp:
        fillLamp();
        break;
    case OrganType::BarGraph:
    case OrganType::TrendGraph:
        fillGraph();
        break;
    default:
        // Of the types not listed, only the picture panel has fields to fill.
        if (type_ == kPicturePanel)
            fillPicture();
        break;
    }
    filling_ = false;
}

void CPropertyPanel::layoutPosition() {
    placeGroup(Control::PositionGroup, 8, 17, 80, 80);
    place(Control::XLabel, 16, 40, 16, 14);
    place(Control::XEdit, 34, 37, 46, 18);
    place(Control::YLabel, 16, 66, 16, 14);
    place(Control::YEdit, 34, 63, 46, 18);
}

void CPropertyPanel::fillPosition() {
    const std::string &r = record();
    setText(Control::XEdit, QString::number(getField(r, organ::x)));
    setText(Control::YEdit, QString::number(getField(r, organ::y)));
}

void CPropertyPanel::refreshPositions() {
    if (!showsOrgan())
        return;
    const std::string &r = record();
    refreshPositions(getField(r, organ::x), getField(r, organ::y));
}

void CPropertyPanel::refreshPositions(int xDots, int yDots) {
    if (!showsOrgan())
        return;
    setText(Control::XEdit, QString::number(xDots));
    setText(Control::YEdit, QString::number(yDots));
}

// ---------------------------------------------------------------------------
// Writing

bool CPropertyPanel::writeField(OrganField f, std::int64_t value) {
    // The field is set on a copy and the copy compared with the record. It returns false when
    // nothing changed, so callers can skip organChanged.
    std::string &r = record();
    std::string changed = r;
    setField(changed, f, value);
    if (changed == r)
        return false;
    r = std::move(changed);
    return true;
}

// Unlike writeField, this writes without comparing and reports nothing.
void CPropertyPanel::forceField(OrganField f, std::int64_t value) { setField(record(), f, value); }

// previous_ is updated as well, so the next typed change is compared with this text and a refusal
// restores it.
void CPropertyPanel::setText(Control id, const QString &text) {
    if (auto *edit = this->edit(id)) {
        edit->setText(text);
        previous_[id] = text;
    }
}

QString CPropertyPanel::text(Control id) const {
    auto *edit = this->edit(id);
    return edit ? edit->text() : QString();
}

void CPropertyPanel::updateBitmaps() { loadPictureBitmaps(bitmaps_, project(), doc_.paths().programDir); }

void CPropertyPanel::tell(const QString &message) { doc_.prompter().tell(window(), message); }

// Names not yet in the list are each counted, duplicates twice. The set fits when count() plus
// that number stays within kCapacity; otherwise the user is told and false returned.
bool CPropertyPanel::bitmapsFit(const std::vector<std::string> &names) {
    int missing = 0;
    for (const std::string &name : names)
        missing += bitmaps_.find(name) < 0 ? 1 : 0;
    if (missing == 0 || bitmaps_.count() + missing <= BitmapList::kCapacity)
        return true;
    tell(QStringLiteral("一个画面内不同种类位图数不得超过%1个!").arg(BitmapList::kCapacity));
    return false;
}

// ---------------------------------------------------------------------------
// Numeric edits

std::optional<std::string> CPropertyPanel::typedGbk(Control id) {
    // A text with no GBK form is replaced by the edit's previous accepted text, and nullopt is
    // returned.
    auto typed = utf8ToGbk(text(id).toStdString());
    if (!typed) {
        setText(id, previous_[id]);
        return std::nullopt;
    }
    return std::move(*typed);
}

void CPropertyPanel::filterNumeric(Control id, std::int64_t min, std::int64_t max, int radix, bool caretAtFour) {
    auto *edit = this->edit(id);
    if (!edit)
        return;
    // The range is clamped to 0..0x7fffffff with hi never below lo, so both fit in an int.
    const auto lo = static_cast<int>(std::clamp<std::int64_t>(min, 0, 0x7fffffff));
    const auto hi = static_cast<int>(std::clamp<std::int64_t>(max, lo, 0x7fffffff));
    const std::string typed = edit->text().toStdString();
    FilterResult r = filterNumberInRadix(previous_[id].toStdString(), typed, radix, lo, lo, hi, edit->cursorPosition());
    // The value is written back in its own form ("007" shows as "7").
    if (!r.corrected && !typed.empty()) {
        // An accepted text is shown in its canonical form: in radix 10, "007" becomes 7 and shows
        // as "7".
        r.text = formatInRadix(static_cast<int>(std::strtol(typed.c_str(), nullptr, radix)), radix);
        r.corrected = r.text != typed;
    }
    if (r.corrected) {
        edit->setText(QString::fromStdString(r.text));
        const int length = static_cast<int>(edit->text().size());
        // Position and size edits put the caret after at most four characters; the others put it
        // at the end.
        edit->setCursorPosition(caretAtFour ? std::min(4, length) : length);
        // Say why, unless only leading zeros went or an emptied edit shows its minimum.
        const bool digitsOnly =
            !typed.empty() && typed.find_first_not_of(radix == 8 ? "01234567" : "0123456789") == std::string::npos;
        // Non-digit input gets the digits message. All-digit input whose result differs from its
        // canonical form gets the range message. For example, with a range of 0 to 9999, typing
        // "12345" is corrected and reported as out of range.
        if (!typed.empty() && !digitsOnly)
            emit refused(radix == 8 ? QStringLiteral("只能输入八进制数字") : QStringLiteral("只能输入数字"));
        else if (digitsOnly &&
                 r.text != formatInRadix(static_cast<int>(std::strtol(typed.c_str(), nullptr, radix)), radix))
            emit refused(rangeReason(lo, hi, radix));
    }
    // Whatever the edit now shows becomes the text to restore on the next refusal.
    previous_[id] = edit->text();
}

QString CPropertyPanel::rangeReason(std::int64_t lo, std::int64_t hi, int radix) {
    // Bounds are shown in octal for radix 8 and in decimal otherwise.
    const auto show = [radix](std::int64_t v) { return QString::number(v, radix == 8 ? 8 : 10); };
    return QStringLiteral("输入值超出范围,可接受 %1 至 %2").arg(show(lo), show(hi));
}

void CPropertyPanel::onNumberEdited(Control id) {
    if (filling_ || type_ == kNoPanel)
        return;
    switch (id) {
    case Control::XEdit:
    case Control::YEdit:
    case Control::WidthEdit:
    case Control::HeightEdit:
        filterNumeric(id, 0, 9999, 10, true);
        // Position and size are only marked pending here; they are written later by
        // commitPendingEdit.
        pending_ = id == Control::XEdit ? X : id == Control::YEdit ? Y : id == Control::WidthEdit ? Width : Height;
        typed_ = true;
        emit typed();
        return;
    case Control::UpperEdit:
    case Control::LowerEdit:
    case Control::EngUpperEdit:
    case Control::EngLowerEdit:
        onLimitEdited(id);
        return;
    case Control::TextEdit:
        onStaticTextEdited();
        return;
    case Control::DescriptionEdit:
        onDescriptionEdited();
        return;
    case Control::AddressEdit:
        onAddressEdited();
        return;
    default:
        break;
    }
    // The edits written at once: field, range and width.
    const ActiveScreen &s = project().screen;
    // These defaults hold for every case below that does not set its own lo.
    std::int64_t lo = 1;
    std::int64_t hi = 0;
    OrganField f{};
    switch (id) {
    case Control::DigitsEdit:
        lo = 1, hi = 8, f = dataDisplay::digits;
        break;
    case Control::DecimalsEdit:
        // The decimals allow at most the current digits text, clamped to 0..8.
        lo = 0, hi = std::clamp(text(Control::DigitsEdit).toInt(), 0, 8), f = dataDisplay::decimals;
        break;
    case Control::PointsEdit:
        // The maximum point count depends on the graph's current width and the screen scale.
        hi = maxTrendPoints(organExtent(record(), s, bitmaps_).width, s.scale), f = graph::points;
        break;
    case Control::IntervalEdit:
        hi = 9999, f = graph::interval;
        break;
    case Control::SetValueEdit: {
        const Variable *v = selectedVariable();
        const ValueRange range = v ? setValueRange(*v) : ValueRange{0, 0};
        lo = range.min;
        hi = std::min<std::int64_t>(range.max, 0xffff); // the field holds four hex digits
        f = functionKey::setValue;
        break;
    }
    case Control::JumpPictureEdit:
        hi = 255, f = functionKey::jumpPicture;
        break;
    default:
        return;
    }
    filterNumeric(id, lo, hi, 10, false);
    const int value = text(id).toInt();
    bool written = writeField(f, value);
    // Lowering the digits below the decimals pulls the decimals down too: with decimals 5, typing
    // 3 digits sets decimals to 3.
    if (id == Control::DigitsEdit && getField(record(), dataDisplay::decimals) > value) {
        setText(Control::DecimalsEdit, QString::number(value));
        written |= writeField(dataDisplay::decimals, value);
    }
    if (written)
        organChanged();
}

// FocusIn marks the edit as pending. FocusOut commits only if this same edit is still pending.
// Return or Enter commits at once and is consumed, so the key goes no further.
bool CPropertyPanel::eventFilter(QObject *watched, QEvent *event) {
    const auto pendingOf = [this](QObject *w) {
        for (const auto &[id, pending] :
             {std::pair{Control::XEdit, X}, std::pair{Control::YEdit, Y}, std::pair{Control::WidthEdit, Width},
              std::pair{Control::HeightEdit, Height}, std::pair{Control::LowerEdit, LowerLimit},
              std::pair{Control::UpperEdit, UpperLimit}, std::pair{Control::EngLowerEdit, EngLower},
              std::pair{Control::EngUpperEdit, EngUpper}})
            if (w == control(id))
                return pending;
        return None;
    };
    const Pending which = pendingOf(watched);
    if (which != None) {
        if (event->type() == QEvent::FocusIn) {
            pending_ = which;
        } else if (event->type() == QEvent::FocusOut) {
            if (pending_ == which)
                commitPendingEdit();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                pending_ = which;
                commitPendingEdit();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CPropertyPanel::commitPendingEdit() {
    const Pending which = pending_;
    // The pending state is cleared before committing, so a commit never repeats.
    pending_ = None;
    typed_ = false;
    if (!showsOrgan())
        return;
    switch (which) {
    case X:
    case Y:
        commitPosition(which == Y);
        break;
    case Width:
    case Height:
        commitSize(which == Height);
        break;
    case LowerLimit:
    case UpperLimit:
        commitLimits(false);
        break;
    case EngLower:
    case EngUpper:
        commitLimits(true);
        break;
    case None:
        break;
    }
}

void CPropertyPanel::commitPosition(bool vertical) {
    const Control id = vertical ? Control::YEdit : Control::XEdit;
    const OrganField f = vertical ? organ::y : organ::x;
    const ActiveScreen &s = project().screen;
    const OrganExtent e = organExtent(record(), s, bitmaps_);
    // Fits the typed value using the organ's extent along this axis, the canvas size, the minimum
    // spacing and the scale. nullopt means no fit.
    const auto fitted = fitTypedPosition(text(id).toInt(), static_cast<int>(vertical ? e.height : e.width),
                                         vertical ? s.canvasHeight : s.canvasWidth, s.minSpacing, s.scale);
    if (fitted && writeField(f, *fitted))
        organChanged();
    if (!fitted) {
        const DotRange ok = typedPositionRange(static_cast<int>(vertical ? e.height : e.width),
                                               vertical ? s.canvasHeight : s.canvasWidth, s.minSpacing, s.scale);
        // The message gives the acceptable range, or says the organ is larger than the canvas when
        // no position fits.
        emit refused(ok.any ? QStringLiteral("位置超出屏绘区,可接受 %1 至 %2").arg(ok.min).arg(ok.max)
                            : QStringLiteral("元件大于屏绘区,位置无法更改"));
    }
    // The edit always ends up showing the stored value, selected, whether the entry was written or
    // refused.
    setText(id, QString::number(getField(record(), f)));
    if (auto *edit = this->edit(id))
        edit->selectAll();
}

void CPropertyPanel::commitSize(bool vertical) {
    // Only bar and trend graphs keep a size of their own.
    if (type_ != OrganType::BarGraph && type_ != OrganType::TrendGraph)
        return;
    const Control id = vertical ? Control::HeightEdit : Control::WidthEdit;
    const OrganField f = vertical ? graph::height : graph::width;
    const ActiveScreen &s = project().screen;
    const auto size = fitTypedSize(text(id).toInt(), vertical ? s.canvasHeight : s.canvasWidth, s.minSpacing, s.scale);
    bool written = size && writeField(f, *size);
    if (!size) {
        const DotRange ok = typedSizeRange(vertical ? s.canvasHeight : s.canvasWidth, s.minSpacing, s.scale);
        emit refused(QStringLiteral("尺寸超出范围,可接受 %1 至 %2").arg(ok.min).arg(ok.max));
    }
    // A narrower trend graph caps its points at width − 2: width 50 with 60 points leaves 48.
    // *size is read only when written, so it holds a value.
    if (written && type_ == OrganType::TrendGraph && !vertical && getField(record(), graph::points) > *size - 2) {
        writeField(graph::points, *size - 2);
        setText(Control::PointsEdit, QString::number(*size - 2));
    }
    if (written)
        organChanged();
    // Shows the stored size, whether written or refused, and selects it.
    setText(id, QString::number(getField(record(), f)));
    if (auto *edit = this->edit(id))
        edit->selectAll();
}

} // namespace grix::gui
