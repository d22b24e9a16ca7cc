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

constexpr int kAreaWidth = 438;
constexpr int kAreaHeight = 240;

struct Caption {
    int id;
    const char *text;
};

constexpr Caption kGroups[] = {{1009, "坐标"}, {1018, "字体"}, {1030, "资源"},
                               {1042, "显示"}, {1043, "控制"}, {1095, "行为"}};

constexpr Caption kLabels[] = {
    {1010, "X:"},
    {1011, "Y:"},
    {1014, "宽:"},
    {1015, "高:"},
    {1019, "字体:"},
    {1021, "宽:"},
    {1023, "高:"},
    {1253, "信息设定:"},
    {1031, "类型:"},
    {1034, "地址:"},
    {1036, "个数:"},
    {1044, "模式:"},
    {1048, "位数:"},
    {1050, "小数位:"},
    {1056, "输入上限:"},
    {1057, "输入下限:"},
    {1060, "工程量上限:"},
    {1061, "工程量下限:"},
    {1065, "指示灯状态0:"},
    {1064, "指示灯状态1:"},
    {1071, "方向:"},
    {1072, "满刻度值:"},
    {1073, "零刻度值:"},
    {1074, "数据采集:"},
    {1076, "点"},
    {1077, "采样间隔:"},
    {1078, "秒"},
    {1080, "画面描述:"},
    {1082, "按“∧”键至画面号:"},
    {1084, "按“∨”键至画面号:"},
    {1086, "按键选择:"},
    {1094, "功能选择:"},
    {1100, "设定数值:"},
    {1104, "跳转至:"},
};

constexpr int kEdits[] = {1012, 1013, 1016, 1017, 1027, 1035, 1049, 1051, 1058, 1059, 1062,
                          1063, 1066, 1067, 1075, 1079, 1081, 1083, 1085, 1101, 1107};

constexpr Caption kChecks[] = {{1260, "反相显示"}, {1261, "矢量"},   {1047, "有符号数"}, {1052, "设定"},
                               {1053, "加密"},     {1054, "上下限"}, {1093, "隐形"}};

constexpr Caption kButtons[] = {
    {1029, "添加位图"}, {1262, "设置"}, {1069, "状态0样式设定"}, {1068, "状态1样式设定"}, {1039, "按键样式"}};

struct RadioGroup {
    int firstId;
    std::initializer_list<const char *> captions;
};

const RadioGroup kRadioGroups[] = {
    {1045, {"十进制", "HEX/BCD"}},
    {1089, {"设定线圈", "设定寄存器", "画面跳转", "配方处理"}},
    {1096, {"设定ON", "设定OFF", "取反", "瞬时ON"}},
    {1102, {"配方上传", "配方下传"}},
    {1105, {"画面", "报警画面"}},
};

const char *const kPanelCaptions[] = {"静态信息属性", "动态信息属性", "数据显示属性", "功能按键属性",
                                      "指示灯属性",   "柱状图属性",   "趋势图属性",   "画面属性"};

QString qs(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

CPropertyPanel::CPropertyPanel(CGRIXDoc &doc, BitmapList &pictureBitmaps, QWidget *parent)
    : QWidget(parent), doc_(doc), bitmaps_(pictureBitmaps) {
    setObjectName(QStringLiteral("CPropertyPanel"));
    setGeometry(0, 0, kAreaWidth, kAreaHeight);
    chooseStyle_ = [this](int kind) {
        CSelectStyleDlg dlg(doc_.paths().programDir, kind, window());
        if (dlg.exec() != QDialog::Accepted)
            return std::string();
        return dlg.reference();
    };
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

template <typename T> T *CPropertyPanel::make(int id, const QString &caption) {
    T *w = nullptr;
    if constexpr (std::is_same_v<T, QLineEdit> || std::is_same_v<T, QComboBox>)
        w = new T(this);
    else
        w = new T(caption, this);
    w->setObjectName(QString::number(id));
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
    auto *outOfSight = new QLabel(this);
    outOfSight->setObjectName(QStringLiteral("1108"));
    outOfSight->setGeometry(-100, -100, 1, 1);
    outOfSight->hide();

    for (int id : kEdits) {
        auto *edit = make<QLineEdit>(id);
        connect(edit, &QLineEdit::textEdited, this, [this, id] { onNumberEdited(id); });
    }
    for (int id : {1066, 1067})
        static_cast<QLineEdit *>(control(id))->setReadOnly(true);
    for (int id : {1012, 1013, 1016, 1017, 1058, 1059, 1062, 1063})
        control(id)->installEventFilter(this);

    auto *font = make<QComboBox>(1020);
    font->addItems({QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("楷体"), QStringLiteral("隶书")});
    for (int id : {1022, 1024}) {
        auto *size = make<QComboBox>(id);
        for (int v = 4; v <= 32; v += 4)
            size->addItem(QString::number(v));
    }
    // A size that is not on the list leaves the selection as it was: start
    // from the sizes of a new organ.
    static_cast<QComboBox *>(control(1022))->setCurrentIndex(1);
    static_cast<QComboBox *>(control(1024))->setCurrentIndex(3);
    for (int id : {1020, 1022, 1024})
        connect(static_cast<QComboBox *>(control(id)), &QComboBox::activated, this, [this, id] { onFontChosen(id); });

    for (int id : {1032, 1033}) {
        auto *combo = make<QComboBox>(id);
        connect(combo, &QComboBox::activated, this, [this, id] { onVariableChosen(id); });
    }
    auto *units = make<QComboBox>(1037);
    units->addItems({QStringLiteral("1"), QStringLiteral("2")});
    connect(units, &QComboBox::activated, this, [this] { onUnitCountChosen(); });
    auto *kind = make<QComboBox>(1055);
    kind->addItems({QStringLiteral("原始数据"), QStringLiteral("工程数据")});
    connect(kind, &QComboBox::activated, this, [this] { onDataKindChosen(); });
    auto *direction = make<QComboBox>(1070);
    direction->addItems(
        {QStringLiteral("向上"), QStringLiteral("向下"), QStringLiteral("向左"), QStringLiteral("向右")});
    connect(direction, &QComboBox::activated, this, [this] { onDirectionChosen(); });
    auto *keys = make<QComboBox>(1088);
    connect(keys, &QComboBox::activated, this, [this] { onKeyChosen(); });

    for (const Caption &c : kChecks) {
        auto *box = make<QCheckBox>(c.id, qs(c.text));
        const int id = c.id;
        connect(box, &QCheckBox::clicked, this, [this, id] { onCheckClicked(id); });
    }
    for (const Caption &b : kButtons)
        make<QPushButton>(b.id, qs(b.text));
    connect(static_cast<QPushButton *>(control(1029)), &QPushButton::clicked, this, [this] { onAddBitmap(); });
    connect(static_cast<QPushButton *>(control(1262)), &QPushButton::clicked, this, [this] { onVectorFontSize(); });
    connect(static_cast<QPushButton *>(control(1069)), &QPushButton::clicked, this, [this] { onLampStyle(0); });
    connect(static_cast<QPushButton *>(control(1068)), &QPushButton::clicked, this, [this] { onLampStyle(1); });
    connect(static_cast<QPushButton *>(control(1039)), &QPushButton::clicked, this, [this] { onKeyStyle(); });

    for (const RadioGroup &g : kRadioGroups) {
        auto *group = new QButtonGroup(this);
        int id = g.firstId;
        for (const char *caption : g.captions) {
            group->addButton(make<QRadioButton>(id, qs(caption)), id);
            ++id;
        }
        connect(group, &QButtonGroup::idClicked, this, [this](int clicked) { onRadioField(clicked); });
    }

    stateList_ = new CEditListCtrl({QStringLiteral("数值"), QStringLiteral("显示内容")}, {40, 277}, 1, this);
    stateList_->setObjectName(QStringLiteral("1038"));
    stateList_->setRowCount(dynamicInfo::kStateCount);
    stateList_->verticalHeader()->setDefaultSectionSize(18);
    for (int row = 0; row < dynamicInfo::kStateCount; ++row) {
        auto *value = new QTableWidgetItem(QString::number(row));
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        stateList_->setItem(row, 0, value);
        stateList_->setItem(row, 1, new QTableWidgetItem());
    }
    stateList_->hide();
    controls_[1038] = stateList_;
    connect(stateList_, &CEditListCtrl::cellEdited, this, &CPropertyPanel::onStateCellEdited);
    connect(stateList_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            stateRow_ = row;
    });
}

QWidget *CPropertyPanel::control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void CPropertyPanel::place(int id, int left, int top, int width, int height) {
    QWidget *w = control(id);
    if (!w)
        return;
    w->setGeometry(left, top, width, height);
    w->show();
    w->raise();
    shown_.push_back(id);
}

void CPropertyPanel::placeGroup(int id, int left, int top, int width, int height) {
    place(id, left, top, width, height);
    control(id)->lower();
}

CProject &CPropertyPanel::project() { return doc_.project(); }

std::string &CPropertyPanel::record() {
    CProject &p = project();
    if (type_ == 7 || p.focusOrgan < 1 || p.focusOrgan > kMaxOrgans)
        return p.current()[0];
    return p.current()[static_cast<std::size_t>(p.focusOrgan)];
}

// ---------------------------------------------------------------------------
// Switching and filling

void CPropertyPanel::showType(int type) {
    if (type < -1 || type > 7)
        type = -1;
    // Nothing typed into the old panel may be committed into the new record.
    pending_ = None;
    waitingRows_ = 0;
    if (type != type_ || type == 3) // a key's sub-panel depends on its function
        for (int id : shown_)
            if (QWidget *w = control(id))
                w->hide();
    shown_.clear();
    type_ = type;
    keyFunction_ = -1;
    if (auto *group = qobject_cast<QGroupBox *>(parentWidget()))
        group->setTitle(type >= 0 ? qs(kPanelCaptions[type]) : QStringLiteral("属性区"));
    if (type < 0)
        return;
    switch (type) {
    case 0:
        layoutStaticInfo();
        break;
    case 1:
        layoutDynamicInfo();
        break;
    case 2:
        layoutDataDisplay();
        break;
    case 3:
        layoutFunctionKey();
        break;
    case 4:
        layoutLamp();
        break;
    case 5:
        layoutBarGraph();
        break;
    case 6:
        layoutTrendGraph();
        break;
    default:
        layoutPicture();
        break;
    }
    fill();
}

void CPropertyPanel::fill() {
    filling_ = true;
    // Controls shared by several panels start enabled; each panel disables its own.
    for (auto &[id, w] : controls_)
        w->setEnabled(true);
    switch (type_) {
    case 0:
        fillStaticInfo();
        break;
    case 1:
        fillDynamicInfo();
        break;
    case 2:
        fillDataDisplay();
        break;
    case 3:
        fillFunctionKey();
        break;
    case 4:
        fillLamp();
        break;
    case 5:
    case 6:
        fillGraph();
        break;
    case 7:
        fillPicture();
        break;
    default:
        break;
    }
    filling_ = false;
}

void CPropertyPanel::layoutPosition() {
    placeGroup(1009, 8, 17, 80, 80);
    place(1010, 16, 40, 16, 14);
    place(1012, 34, 37, 46, 18);
    place(1011, 16, 66, 16, 14);
    place(1013, 34, 63, 46, 18);
}

void CPropertyPanel::fillPosition() {
    const std::string &r = record();
    setText(1012, QString::number(getField(r, organ::x)));
    setText(1013, QString::number(getField(r, organ::y)));
}

void CPropertyPanel::refreshPositions() {
    if (type_ < 0 || type_ > 6)
        return;
    const std::string &r = record();
    refreshPositions(getField(r, organ::x), getField(r, organ::y));
}

void CPropertyPanel::refreshPositions(int xDots, int yDots) {
    if (type_ < 0 || type_ > 6)
        return;
    setText(1012, QString::number(xDots));
    setText(1013, QString::number(yDots));
}

// ---------------------------------------------------------------------------
// Writing

bool CPropertyPanel::writeField(OrganField f, std::int64_t value) {
    std::string &r = record();
    std::string changed = r;
    setField(changed, f, value);
    if (changed == r)
        return false;
    r = std::move(changed);
    return true;
}

void CPropertyPanel::forceField(OrganField f, std::int64_t value) { setField(record(), f, value); }

void CPropertyPanel::setText(int id, const QString &text) {
    if (auto *edit = qobject_cast<QLineEdit *>(control(id))) {
        edit->setText(text);
        previous_[id] = text;
    }
}

QString CPropertyPanel::text(int id) const {
    auto *edit = qobject_cast<QLineEdit *>(control(id));
    return edit ? edit->text() : QString();
}

void CPropertyPanel::updateBitmaps() { loadPictureBitmaps(bitmaps_, project(), doc_.paths().programDir); }

void CPropertyPanel::tell(const QString &message) { doc_.prompter().tell(window(), message); }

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

std::optional<std::string> CPropertyPanel::typedGbk(int id) {
    auto typed = utf8ToGbk(text(id).toStdString());
    if (!typed) {
        setText(id, previous_[id]);
        return std::nullopt;
    }
    return std::move(*typed);
}

void CPropertyPanel::filterNumeric(int id, std::int64_t min, std::int64_t max, int radix, bool caretAtFour) {
    auto *edit = qobject_cast<QLineEdit *>(control(id));
    if (!edit)
        return;
    const auto lo = static_cast<int>(std::clamp<std::int64_t>(min, 0, 0x7fffffff));
    const auto hi = static_cast<int>(std::clamp<std::int64_t>(max, lo, 0x7fffffff));
    const std::string typed = edit->text().toStdString();
    FilterResult r = filterNumberInRadix(previous_[id].toStdString(), typed, radix, lo, lo, hi, edit->cursorPosition());
    // The value is written back in its own form ("007" shows as "7").
    if (!r.corrected && !typed.empty()) {
        r.text = formatInRadix(static_cast<int>(std::strtol(typed.c_str(), nullptr, radix)), radix);
        r.corrected = r.text != typed;
    }
    if (r.corrected) {
        edit->setText(QString::fromStdString(r.text));
        const int length = static_cast<int>(edit->text().size());
        edit->setCursorPosition(caretAtFour ? std::min(4, length) : length);
        // Say why, unless only leading zeros went or an emptied edit shows its minimum.
        const bool digitsOnly =
            !typed.empty() && typed.find_first_not_of(radix == 8 ? "01234567" : "0123456789") == std::string::npos;
        if (!typed.empty() && !digitsOnly)
            emit refused(radix == 8 ? QStringLiteral("只能输入八进制数字") : QStringLiteral("只能输入数字"));
        else if (digitsOnly &&
                 r.text != formatInRadix(static_cast<int>(std::strtol(typed.c_str(), nullptr, radix)), radix))
            emit refused(rangeReason(lo, hi, radix));
    }
    previous_[id] = edit->text();
}

QString CPropertyPanel::rangeReason(std::int64_t lo, std::int64_t hi, int radix) {
    const auto show = [radix](std::int64_t v) { return QString::number(v, radix == 8 ? 8 : 10); };
    return QStringLiteral("输入值超出范围,可接受 %1 至 %2").arg(show(lo), show(hi));
}

void CPropertyPanel::onNumberEdited(int id) {
    if (filling_ || type_ < 0)
        return;
    switch (id) {
    case 1012:
    case 1013:
    case 1016:
    case 1017:
        filterNumeric(id, 0, 9999, 10, true);
        pending_ = id == 1012 ? X : id == 1013 ? Y : id == 1016 ? Width : Height;
        typed_ = true;
        emit typed();
        return;
    case 1058:
    case 1059:
    case 1062:
    case 1063:
        onLimitEdited(id);
        return;
    case 1027:
        onStaticTextEdited();
        return;
    case 1081:
        onDescriptionEdited();
        return;
    case 1035:
        onAddressEdited();
        return;
    default:
        break;
    }
    // The edits written at once: field, range and width.
    const ActiveScreen &s = project().screen;
    std::int64_t lo = 1;
    std::int64_t hi = 0;
    OrganField f{};
    switch (id) {
    case 1049:
        lo = 1, hi = 8, f = dataDisplay::digits;
        break;
    case 1051:
        lo = 0, hi = std::clamp(text(1049).toInt(), 0, 8), f = dataDisplay::decimals;
        break;
    case 1075:
        hi = maxTrendPoints(organExtent(record(), s, bitmaps_).width, s.scale), f = graph::points;
        break;
    case 1079:
        hi = 9999, f = graph::interval;
        break;
    case 1101: {
        const Variable *v = selectedVariable();
        const ValueRange range = v ? setValueRange(*v) : ValueRange{0, 0};
        lo = range.min;
        hi = std::min<std::int64_t>(range.max, 0xffff); // the field holds four hex digits
        f = functionKey::setValue;
        break;
    }
    case 1107:
        hi = 255, f = functionKey::jumpPicture;
        break;
    default:
        return;
    }
    filterNumeric(id, lo, hi, 10, false);
    const int value = text(id).toInt();
    bool written = writeField(f, value);
    if (id == 1049 && getField(record(), dataDisplay::decimals) > value) {
        setText(1051, QString::number(value));
        written |= writeField(dataDisplay::decimals, value);
    }
    if (written)
        organChanged();
}

bool CPropertyPanel::eventFilter(QObject *watched, QEvent *event) {
    const auto pendingOf = [](QObject *w) {
        const int id = w->objectName().toInt();
        switch (id) {
        case 1012:
            return X;
        case 1013:
            return Y;
        case 1016:
            return Width;
        case 1017:
            return Height;
        case 1059:
            return LowerLimit;
        case 1058:
            return UpperLimit;
        case 1063:
            return EngLower;
        case 1062:
            return EngUpper;
        default:
            return None;
        }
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
    pending_ = None;
    typed_ = false;
    if (type_ < 0 || type_ > 6)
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
    const int id = vertical ? 1013 : 1012;
    const OrganField f = vertical ? organ::y : organ::x;
    const ActiveScreen &s = project().screen;
    const OrganExtent e = organExtent(record(), s, bitmaps_);
    const auto fitted = fitTypedPosition(text(id).toInt(), static_cast<int>(vertical ? e.height : e.width),
                                         vertical ? s.canvasHeight : s.canvasWidth, s.minSpacing, s.scale);
    if (fitted && writeField(f, *fitted))
        organChanged();
    if (!fitted) {
        const DotRange ok = typedPositionRange(static_cast<int>(vertical ? e.height : e.width),
                                               vertical ? s.canvasHeight : s.canvasWidth, s.minSpacing, s.scale);
        emit refused(ok.any ? QStringLiteral("位置超出屏绘区,可接受 %1 至 %2").arg(ok.min).arg(ok.max)
                            : QStringLiteral("元件大于屏绘区,位置无法更改"));
    }
    setText(id, QString::number(getField(record(), f)));
    if (auto *edit = qobject_cast<QLineEdit *>(control(id)))
        edit->selectAll();
}

void CPropertyPanel::commitSize(bool vertical) {
    if (type_ != 5 && type_ != 6)
        return;
    const int id = vertical ? 1017 : 1016;
    const OrganField f = vertical ? graph::height : graph::width;
    const ActiveScreen &s = project().screen;
    const auto size = fitTypedSize(text(id).toInt(), vertical ? s.canvasHeight : s.canvasWidth, s.minSpacing, s.scale);
    bool written = size && writeField(f, *size);
    if (!size) {
        const DotRange ok = typedSizeRange(vertical ? s.canvasHeight : s.canvasWidth, s.minSpacing, s.scale);
        emit refused(QStringLiteral("尺寸超出范围,可接受 %1 至 %2").arg(ok.min).arg(ok.max));
    }
    if (written && type_ == 6 && !vertical && getField(record(), graph::points) > *size - 2) {
        writeField(graph::points, *size - 2);
        setText(1075, QString::number(*size - 2));
    }
    if (written)
        organChanged();
    setText(id, QString::number(getField(record(), f)));
    if (auto *edit = qobject_cast<QLineEdit *>(control(id)))
        edit->selectAll();
}

} // namespace grix::gui
