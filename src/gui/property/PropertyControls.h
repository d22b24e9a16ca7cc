/*
 * Gives each control of the property area a fixed integer identity and a lower-camel-case name.
 * The layout and fill code places and finds controls by these enumerators, and the radio handlers
 * work out a button's position in its group with controlOffset and reach a group member with
 * nextControl. Such arithmetic is correct only while each radio group stays a run of consecutive
 * values. controlName turns an enumerator back into its name and gives an empty string for any
 * integer that no enumerator holds.
 */
#pragma once
// The controls of the property area. The numbers are the dialog resource's
// control numbers, kept here and nowhere else so that a control can be traced
// to the control table; the code and the tests use the enumerators, and every
// control carries controlName() as its object name ("unitCountCombo").
#include <QString>

namespace grix::gui {

// The values are not contiguous: 1025, 1026, 1028, 1040, 1041, 1087 and the range from 1109 to
// 1252 have no enumerator. Range checks such as id >= SetCoilRadio && id <= RationRadio in
// onRadioField assume no other control is numbered inside a run, so a new control must not take a
// value there.
enum class Control : int {
    PositionGroup = 1009,
    XLabel = 1010,
    YLabel = 1011,
    XEdit = 1012,
    YEdit = 1013,
    WidthLabel = 1014,
    HeightLabel = 1015,
    WidthEdit = 1016,
    HeightEdit = 1017,
    FontGroup = 1018,
    FontLabel = 1019,
    FontCombo = 1020,
    CharWidthLabel = 1021,
    CharWidthCombo = 1022,
    CharHeightLabel = 1023,
    CharHeightCombo = 1024,
    TextEdit = 1027,
    AddBitmapButton = 1029,
    ResourceGroup = 1030,
    VariableLabel = 1031,
    ByteVariableCombo = 1032,
    BitVariableCombo = 1033,
    AddressLabel = 1034,
    AddressEdit = 1035,
    UnitCountLabel = 1036,
    UnitCountCombo = 1037,
    StateList = 1038,
    KeyStyleButton = 1039,
    DisplayGroup = 1042,
    ControlGroup = 1043,
    ModeLabel = 1044,
    // DecimalRadio and HexBcdRadio form a run of two; onRadioField passes their offset, 0 or 1, to
    // onDisplayModeChosen.
    DecimalRadio = 1045,
    HexBcdRadio = 1046,
    SignedCheck = 1047,
    DigitsLabel = 1048,
    DigitsEdit = 1049,
    DecimalsLabel = 1050,
    DecimalsEdit = 1051,
    SettableCheck = 1052,
    EncryptedCheck = 1053,
    LimitCheck = 1054,
    DataKindCombo = 1055,
    UpperLabel = 1056,
    LowerLabel = 1057,
    UpperEdit = 1058,
    LowerEdit = 1059,
    EngUpperLabel = 1060,
    EngLowerLabel = 1061,
    EngUpperEdit = 1062,
    EngLowerEdit = 1063,
    // Each State1 control is numbered one below its State0 counterpart, so
    // nextControl(State1Label, 1) is State0Label, while stepping forward from a State0 control
    // does not reach the State1 one.
    State1Label = 1064,
    State0Label = 1065,
    State1Edit = 1066,
    State0Edit = 1067,
    State1StyleButton = 1068,
    State0StyleButton = 1069,
    DirectionCombo = 1070,
    DirectionLabel = 1071,
    FullScaleLabel = 1072,
    ZeroScaleLabel = 1073,
    PointsLabel = 1074,
    PointsEdit = 1075,
    PointsUnitLabel = 1076,
    IntervalLabel = 1077,
    IntervalUnitLabel = 1078,
    IntervalEdit = 1079,
    DescriptionLabel = 1080,
    DescriptionEdit = 1081,
    UpPictureLabel = 1082,
    UpPictureEdit = 1083,
    DownPictureLabel = 1084,
    DownPictureEdit = 1085,
    // The editor's own hint beside the ∧/∨ targets (no control of the form).
    ChainHint = -1082,
    // KeyCombo is two above KeyLabel, not one.
    KeyLabel = 1086,
    KeyCombo = 1088,
    // The four function radios run from 1089 to 1092, and their offsets 0 to 3 are the stored key
    // function values used by layoutKeyFunction and onKeyFunctionChosen.
    SetCoilRadio = 1089,
    SetRegisterRadio = 1090,
    JumpRadio = 1091,
    RationRadio = 1092,
    HiddenCheck = 1093,
    FunctionLabel = 1094,
    BehaviourGroup = 1095,
    // The coil radios run from 1096 to 1099; offsets 0 to 3 are the coilAction values, so
    // reordering them changes what is stored.
    CoilOnRadio = 1096,
    CoilOffRadio = 1097,
    CoilToggleRadio = 1098,
    CoilMomentaryRadio = 1099,
    SetValueLabel = 1100,
    SetValueEdit = 1101,
    // The ration radios run from 1102 to 1103; the upload radio's offset 0 and the download
    // radio's offset 1 are the stored rationDir values.
    RationUploadRadio = 1102,
    RationDownloadRadio = 1103,
    JumpLabel = 1104,
    // The jump radios run from 1105 to 1106, picture first, so the picture radio's offset 0 and
    // the alarm radio's offset 1 are the stored jumpKind values.
    JumpPictureRadio = 1105,
    JumpAlarmRadio = 1106,
    JumpPictureEdit = 1107,
    OutOfSightLabel = 1108,
    InfoLabel = 1253,
    ReverseCheck = 1260,
    // VectorCheck and VectorSizeButton are placed by layoutDynamicInfo beside the font group.
    VectorCheck = 1261,
    VectorSizeButton = 1262,
};

// The control `steps` after `first` (radio buttons of one group are numbered
// in a row).
constexpr Control nextControl(Control first, int steps) {
    // Plain integer addition with no range check: nextControl(CoilOnRadio, 2) is 1098,
    // CoilToggleRadio, but a step past the end of a run gives the next enumerator or a value with
    // none.
    return static_cast<Control>(static_cast<int>(first) + steps);
}
// How many controls `id` comes after `first`.
constexpr int controlOffset(Control id, Control first) { return static_cast<int>(id) - static_cast<int>(first); }

// One case per enumerator and no default, so a compiler that checks enum switches can flag a new
// enumerator left without a name. Each name is the enumerator with its first letter lowered, e.g.
// UnitCountCombo gives "unitCountCombo".
inline QString controlName(Control id) {
    switch (id) {
    case Control::PositionGroup:
        return QStringLiteral("positionGroup");
    case Control::XLabel:
        return QStringLiteral("xLabel");
    case Control::YLabel:
        return QStringLiteral("yLabel");
    case Control::XEdit:
        return QStringLiteral("xEdit");
    case Control::YEdit:
        return QStringLiteral("yEdit");
    case Control::WidthLabel:
        return QStringLiteral("widthLabel");
    case Control::HeightLabel:
        return QStringLiteral("heightLabel");
    case Control::WidthEdit:
        return QStringLiteral("widthEdit");
    case Control::HeightEdit:
        return QStringLiteral("heightEdit");
    case Control::FontGroup:
        return QStringLiteral("fontGroup");
    case Control::FontLabel:
        return QStringLiteral("fontLabel");
    case Control::FontCombo:
        return QStringLiteral("fontCombo");
    case Control::CharWidthLabel:
        return QStringLiteral("charWidthLabel");
    case Control::CharWidthCombo:
        return QStringLiteral("charWidthCombo");
    case Control::CharHeightLabel:
        return QStringLiteral("charHeightLabel");
    case Control::CharHeightCombo:
        return QStringLiteral("charHeightCombo");
    case Control::TextEdit:
        return QStringLiteral("textEdit");
    case Control::AddBitmapButton:
        return QStringLiteral("addBitmapButton");
    case Control::ResourceGroup:
        return QStringLiteral("resourceGroup");
    case Control::VariableLabel:
        return QStringLiteral("variableLabel");
    case Control::ByteVariableCombo:
        return QStringLiteral("byteVariableCombo");
    case Control::BitVariableCombo:
        return QStringLiteral("bitVariableCombo");
    case Control::AddressLabel:
        return QStringLiteral("addressLabel");
    case Control::AddressEdit:
        return QStringLiteral("addressEdit");
    case Control::UnitCountLabel:
        return QStringLiteral("unitCountLabel");
    case Control::UnitCountCombo:
        return QStringLiteral("unitCountCombo");
    case Control::StateList:
        return QStringLiteral("stateList");
    case Control::KeyStyleButton:
        return QStringLiteral("keyStyleButton");
    case Control::DisplayGroup:
        return QStringLiteral("displayGroup");
    case Control::ControlGroup:
        return QStringLiteral("controlGroup");
    case Control::ModeLabel:
        return QStringLiteral("modeLabel");
    case Control::DecimalRadio:
        return QStringLiteral("decimalRadio");
    case Control::HexBcdRadio:
        return QStringLiteral("hexBcdRadio");
    case Control::SignedCheck:
        return QStringLiteral("signedCheck");
    case Control::DigitsLabel:
        return QStringLiteral("digitsLabel");
    case Control::DigitsEdit:
        return QStringLiteral("digitsEdit");
    case Control::DecimalsLabel:
        return QStringLiteral("decimalsLabel");
    case Control::DecimalsEdit:
        return QStringLiteral("decimalsEdit");
    case Control::SettableCheck:
        return QStringLiteral("settableCheck");
    case Control::EncryptedCheck:
        return QStringLiteral("encryptedCheck");
    case Control::LimitCheck:
        return QStringLiteral("limitCheck");
    case Control::DataKindCombo:
        return QStringLiteral("dataKindCombo");
    case Control::UpperLabel:
        return QStringLiteral("upperLabel");
    case Control::LowerLabel:
        return QStringLiteral("lowerLabel");
    case Control::UpperEdit:
        return QStringLiteral("upperEdit");
    case Control::LowerEdit:
        return QStringLiteral("lowerEdit");
    case Control::EngUpperLabel:
        return QStringLiteral("engUpperLabel");
    case Control::EngLowerLabel:
        return QStringLiteral("engLowerLabel");
    case Control::EngUpperEdit:
        return QStringLiteral("engUpperEdit");
    case Control::EngLowerEdit:
        return QStringLiteral("engLowerEdit");
    case Control::State1Label:
        return QStringLiteral("state1Label");
    case Control::State0Label:
        return QStringLiteral("state0Label");
    case Control::State1Edit:
        return QStringLiteral("state1Edit");
    case Control::State0Edit:
        return QStringLiteral("state0Edit");
    case Control::State1StyleButton:
        return QStringLiteral("state1StyleButton");
    case Control::State0StyleButton:
        return QStringLiteral("state0StyleButton");
    case Control::DirectionCombo:
        return QStringLiteral("directionCombo");
    case Control::DirectionLabel:
        return QStringLiteral("directionLabel");
    case Control::FullScaleLabel:
        return QStringLiteral("fullScaleLabel");
    case Control::ZeroScaleLabel:
        return QStringLiteral("zeroScaleLabel");
    case Control::PointsLabel:
        return QStringLiteral("pointsLabel");
    case Control::PointsEdit:
        return QStringLiteral("pointsEdit");
    case Control::PointsUnitLabel:
        return QStringLiteral("pointsUnitLabel");
    case Control::IntervalLabel:
        return QStringLiteral("intervalLabel");
    case Control::IntervalUnitLabel:
        return QStringLiteral("intervalUnitLabel");
    case Control::IntervalEdit:
        return QStringLiteral("intervalEdit");
    case Control::DescriptionLabel:
        return QStringLiteral("descriptionLabel");
    case Control::DescriptionEdit:
        return QStringLiteral("descriptionEdit");
    case Control::UpPictureLabel:
        return QStringLiteral("upPictureLabel");
    case Control::UpPictureEdit:
        return QStringLiteral("upPictureEdit");
    case Control::DownPictureLabel:
        return QStringLiteral("downPictureLabel");
    case Control::DownPictureEdit:
        return QStringLiteral("downPictureEdit");
    case Control::ChainHint:
        return QStringLiteral("chainHint");
    case Control::KeyLabel:
        return QStringLiteral("keyLabel");
    case Control::KeyCombo:
        return QStringLiteral("keyCombo");
    case Control::SetCoilRadio:
        return QStringLiteral("setCoilRadio");
    case Control::SetRegisterRadio:
        return QStringLiteral("setRegisterRadio");
    case Control::JumpRadio:
        return QStringLiteral("jumpRadio");
    case Control::RationRadio:
        return QStringLiteral("rationRadio");
    case Control::HiddenCheck:
        return QStringLiteral("hiddenCheck");
    case Control::FunctionLabel:
        return QStringLiteral("functionLabel");
    case Control::BehaviourGroup:
        return QStringLiteral("behaviourGroup");
    case Control::CoilOnRadio:
        return QStringLiteral("coilOnRadio");
    case Control::CoilOffRadio:
        return QStringLiteral("coilOffRadio");
    case Control::CoilToggleRadio:
        return QStringLiteral("coilToggleRadio");
    case Control::CoilMomentaryRadio:
        return QStringLiteral("coilMomentaryRadio");
    case Control::SetValueLabel:
        return QStringLiteral("setValueLabel");
    case Control::SetValueEdit:
        return QStringLiteral("setValueEdit");
    case Control::RationUploadRadio:
        return QStringLiteral("rationUploadRadio");
    case Control::RationDownloadRadio:
        return QStringLiteral("rationDownloadRadio");
    case Control::JumpLabel:
        return QStringLiteral("jumpLabel");
    case Control::JumpPictureRadio:
        return QStringLiteral("jumpPictureRadio");
    case Control::JumpAlarmRadio:
        return QStringLiteral("jumpAlarmRadio");
    case Control::JumpPictureEdit:
        return QStringLiteral("jumpPictureEdit");
    case Control::OutOfSightLabel:
        return QStringLiteral("outOfSightLabel");
    case Control::InfoLabel:
        return QStringLiteral("infoLabel");
    case Control::ReverseCheck:
        return QStringLiteral("reverseCheck");
    case Control::VectorCheck:
        return QStringLiteral("vectorCheck");
    case Control::VectorSizeButton:
        return QStringLiteral("vectorSizeButton");
    }
    // Reached only for an integer cast to Control that matches no case, e.g. 1025; the result is
    // an empty QString.
    return {};
}

} // namespace grix::gui
