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

void CPropertyPanel::layoutPicture() {
    if (!control(Control::ChainHint)) {
        auto *hint = new QLabel(QStringLiteral("由画面顺序决定:上一画面与下一画面。\n"
                                               "要改变目标,请调整画面顺序。"),
                                this);
        hint->setObjectName(QStringLiteral("chainHint"));
        hint->setEnabled(false);
        hint->hide();
        controls_[Control::ChainHint] = hint;
        const QString tip = QStringLiteral("按键目标由画面顺序决定,不能直接输入");
        for (Control id : {Control::UpPictureEdit, Control::DownPictureEdit}) {
            auto *edit = static_cast<QLineEdit *>(control(id));
            edit->setReadOnly(true);
            edit->setToolTip(tip);
        }
    }
    place(Control::DescriptionLabel, 50, 70, 55, 14);
    place(Control::DescriptionEdit, 110, 67, 250, 18);
    place(Control::UpPictureLabel, 50, 120, 120, 14);
    place(Control::UpPictureEdit, 170, 117, 30, 18);
    place(Control::DownPictureLabel, 50, 160, 120, 14);
    place(Control::DownPictureEdit, 170, 157, 30, 18);
    place(Control::ChainHint, 210, 130, 220, 36);
}

void CPropertyPanel::fillPicture() {
    const std::string &h = record();
    setText(Control::UpPictureEdit, QString::number(getField(h, header::upPicture)));
    setText(Control::DownPictureEdit, QString::number(getField(h, header::downPicture)));
    setText(Control::DescriptionEdit, gbkDisplay(headerDescription(h)));
}

void CPropertyPanel::onDescriptionEdited() {
    // The description belongs to the picture panel: once the panel shows an
    // organ, record() is that organ, which must never get a header's text.
    if (type_ != kPicturePanel)
        return;
    const auto typed = typedGbk(Control::DescriptionEdit);
    if (!typed)
        return;
    auto *edit = this->edit(Control::DescriptionEdit);
    const std::string description = descriptionToStore(*typed);
    if (description != *typed)
        edit->setText(gbkDisplay(description));
    previous_[Control::DescriptionEdit] = edit->text();
    std::string &h = record();
    if (headerDescription(h) == description)
        return;
    setHeaderDescription(h, description);
    emit pictureDescriptionChanged();
    emit edited(false);
}

} // namespace grix::gui
