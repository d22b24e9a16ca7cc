#pragma once
// The property area of the picture editor: the properties of the one
// selected organ, or of the current picture. Every change is written at once
// into the record (or the picture header) of the project; there is no apply
// step. The panel keeps the picture bitmap list in line with the bitmaps the
// edited organ needs.
#include "core/model/BitmapList.h"
#include "core/model/Organs.h"
#include "gui/property/PropertyControls.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace grix {
class CProject;
struct Variable;
} // namespace grix

namespace grix::gui {

class CGRIXDoc;
class CEditListCtrl;

class CPropertyPanel : public QWidget {
    Q_OBJECT
public:
    // The panel covers the property area; its top-left is the area's origin.
    CPropertyPanel(CGRIXDoc &doc, BitmapList &pictureBitmaps, QWidget *parent = nullptr);

    // The panel types besides the organ types (0..6, the organ type of
    // focusOrgan): none shown, and the picture properties.
    static constexpr int kNoPanel = -1;
    static constexpr int kPicturePanel = 7;
    // Shows a panel type. Always refills the controls from the record, also
    // for the same type.
    void showType(int type);
    int panelType() const { return type_; }
    // An organ's panel is shown (not the picture's, not none).
    bool showsOrgan() const { return type_ >= 0 && type_ < kOrganTypeCount; }

    // Commits the position, size or limit edit that was entered last.
    void commitPendingEdit();
    // A value was typed into that edit and is not yet committed.
    bool hasTypedEdit() const { return pending_ != None && typed_; }
    // Writes a finished in-place edit of the dynamic-info state list.
    void commitStateListEdit();
    // True while an in-place editor of the state list is open.
    bool editingStateList() const;
    // Shows focusOrgan's position (after a drag or a nudge moved it).
    void refreshPositions();
    void refreshPositions(int xDots, int yDots);

    // Chooses a style of a kind (0 lamp, 1 key, 2 custom) and returns its
    // reference, empty when nothing was chosen. The default opens the style
    // selection dialog.
    using StyleChooser = std::function<std::string(int kind)>;
    void setStyleChooser(StyleChooser chooser) { chooseStyle_ = std::move(chooser); }
    // Chooses a vector font starting from `initial`; returns the chosen pixel
    // height (its magnitude counts), nothing when cancelled. The default opens
    // the font dialog.
    using FontChooser = std::function<std::optional<int>(const QFont &initial)>;
    void setFontChooser(FontChooser chooser) { chooseFont_ = std::move(chooser); }

signals:
    // A record (organ = true) or the picture header / key styles changed.
    void edited(bool organ);
    // The description of the current picture changed.
    void pictureDescriptionChanged();
    // A commit-on-leave edit got a typed value.
    void typed();
    // A typed value was refused or brought into range; says what is accepted.
    void refused(const QString &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Which commit-on-leave edit was entered last.
    enum Pending { None = 0, X, Y, Width, Height, LowerLimit, UpperLimit, EngLower, EngUpper };

    // Building and placing.
    void createControls();
    template <typename T> T *make(Control id, const QString &caption = {});
    QWidget *control(Control id) const;
    QLineEdit *edit(Control id) const;
    QComboBox *combo(Control id) const;
    QCheckBox *checkBox(Control id) const;
    QAbstractButton *button(Control id) const;
    void place(Control id, int left, int top, int width, int height);
    void placeGroup(Control id, int left, int top, int width, int height);
    void layoutStaticInfo();
    void layoutDynamicInfo();
    void layoutDataDisplay();
    void layoutFunctionKey();
    void layoutKeyFunction(int function);
    void layoutLamp();
    void layoutBarGraph();
    void layoutTrendGraph();
    void layoutGraphCommon(bool trend);
    void layoutPicture();
    void layoutPosition();
    void layoutFontGroup(int top);
    void layoutResource(int top, int height, bool byteVariable, bool unitCount);
    void layoutInfoTexts(bool stateList);
    // The panel and the group around it take this height (at least the
    // area's own): a panel whose content is taller grows instead of cutting it.
    void setAreaHeight(int height);

    // Filling.
    void fill();
    void fillPosition();
    void fillTextAttributes();
    void fillStaticInfo();
    void fillDynamicInfo();
    void fillDataDisplay();
    void fillDataDisplayEnabling();
    void fillFunctionKey();
    void fillKeyFunction();
    void fillLamp();
    void fillGraph();
    void fillPicture();
    // Rebuilds a variable combo over the organ's candidates and selects the
    // record's ordinal (which becomes currentVar); fills the address edit.
    void fillVariable(std::size_t ordinalPos);

    // The record under edit (focusOrgan of the current picture, or the header).
    std::string &record();
    CProject &project();
    // Writes a numeric field when its text changes; true when written.
    bool writeField(OrganField f, std::int64_t value);
    // Writes a field on every call (check boxes).
    void forceField(OrganField f, std::int64_t value);
    void organChanged() { emit edited(true); }

    // Edits and their filters.
    void setText(Control id, const QString &text);
    QString text(Control id) const;
    // The typed text of an edit in GBK; a character without a GBK form puts
    // the previous text back and gives nothing.
    std::optional<std::string> typedGbk(Control id);
    void filterNumeric(Control id, std::int64_t min, std::int64_t max, int radix, bool caretAtFour);
    void onNumberEdited(Control id);
    void onLimitEdited(Control id);
    void commitPosition(bool vertical);
    void commitSize(bool vertical);
    void commitLimits(bool engineering);
    void normaliseAllLimits();
    void normaliseLimitPair(std::size_t upperPos, bool isSigned, bool showUpper1058);

    // Resource group.
    const Variable *selectedVariable() const;
    int variableRadix() const;
    std::size_t ordinalPos() const;
    std::size_t addressPos() const;
    void onVariableChosen(Control id);
    void onAddressEdited();
    void onUnitCountChosen();

    // Text organs.
    void onFontChosen(Control id);
    void onReverseClicked();
    void onVectorClicked();
    void onVectorFontSize();
    void setVectorControls(bool vector);
    void onStaticTextEdited();
    void onAddBitmap();
    void onStateCellEdited(int row, const QString &typed);
    void refillStateList();
    bool recordHasBitmapTag() const;

    // Data display.
    void onCheckClicked(Control id);
    void onDisplayModeChosen(int mode);
    void onDataKindChosen();

    // Function key.
    void onKeyChosen();
    void onKeyStyle();
    void onKeyFunctionChosen(int function);
    void onRadioField(Control id);

    // Lamp.
    void onLampStyle(int state);
    // True when the picture bitmap list can take the bitmaps of these names;
    // otherwise the limit message is shown.
    bool bitmapsFit(const std::vector<std::string> &names);

    // Graphs.
    void onDirectionChosen();

    // Picture.
    void onDescriptionEdited();

    static QString rangeReason(std::int64_t lo, std::int64_t hi, int radix);
    void updateBitmaps();
    void tell(const QString &message);

    CGRIXDoc &doc_;
    BitmapList &bitmaps_;
    StyleChooser chooseStyle_;
    FontChooser chooseFont_;
    int type_ = kNoPanel;
    int keyFunction_ = -1;
    Pending pending_ = None;
    bool typed_ = false;
    int stateRow_ = 0;
    unsigned waitingRows_ = 0; // state rows edited in place, not yet written
    bool filling_ = false;
    std::vector<Control> shown_;
    std::map<Control, QWidget *> controls_;
    std::map<Control, QString> previous_; // last accepted text of each filtered edit
    std::vector<int> variableChoices_;    // variable indexes listed in a variable combo
    CEditListCtrl *stateList_ = nullptr;
};

} // namespace grix::gui
