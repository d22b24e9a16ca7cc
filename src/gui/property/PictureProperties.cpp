// Picture properties: the description and the pictures the up and down keys
// lead to, kept in the picture header. The panel follows the picture order
// for those keys (the previous and the next picture), so the targets are
// shown, never typed.
#include "core/model/Organs.h"
#include "core/model/Project.h"
#include "core/model/PropertyEdits.h"
#include "core/text/Gbk.h"
#include "gui/Texts.h"
#include "gui/property/CPropertyPanel.h"

#include <QLabel>
#include <QLineEdit>

namespace grix::gui {

namespace {
// The hint beside the targets: not a control of the form, so no resource id.
constexpr int kChainHint = -1082;
} // namespace

void CPropertyPanel::layoutPicture() {
    if (!control(kChainHint)) {
        auto *hint = new QLabel(QStringLiteral("由画面顺序决定:上一画面与下一画面。\n"
                                               "要改变目标,请调整画面顺序。"),
                                this);
        hint->setObjectName(QStringLiteral("chainHint"));
        hint->setEnabled(false);
        hint->hide();
        controls_[kChainHint] = hint;
        const QString tip = QStringLiteral("按键目标由画面顺序决定,不能直接输入");
        for (int id : {1083, 1085}) {
            auto *edit = static_cast<QLineEdit *>(control(id));
            edit->setReadOnly(true);
            edit->setToolTip(tip);
        }
    }
    place(1080, 50, 70, 55, 14);
    place(1081, 110, 67, 250, 18);
    place(1082, 50, 120, 120, 14);
    place(1083, 170, 117, 30, 18);
    place(1084, 50, 160, 120, 14);
    place(1085, 170, 157, 30, 18);
    place(kChainHint, 210, 130, 220, 36);
}

void CPropertyPanel::fillPicture() {
    const std::string &h = record();
    setText(1083, QString::number(getField(h, header::upPicture)));
    setText(1085, QString::number(getField(h, header::downPicture)));
    setText(1081, gbkDisplay(headerDescription(h)));
}

void CPropertyPanel::onDescriptionEdited() {
    // The description belongs to the picture panel: once the panel shows an
    // organ, record() is that organ, which must never get a header's text.
    if (type_ != 7)
        return;
    const auto typed = typedGbk(1081);
    if (!typed)
        return;
    auto *edit = static_cast<QLineEdit *>(control(1081));
    const std::string description = descriptionToStore(*typed);
    if (description != *typed)
        edit->setText(gbkDisplay(description));
    previous_[1081] = edit->text();
    std::string &h = record();
    if (headerDescription(h) == description)
        return;
    setHeaderDescription(h, description);
    emit pictureDescriptionChanged();
    emit edited(false);
}

} // namespace grix::gui
