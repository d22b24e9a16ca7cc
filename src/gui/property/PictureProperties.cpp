// Picture properties: the description and the pictures the up and down keys
// lead to, kept in the picture header.
#include "core/model/Organs.h"
#include "core/model/Project.h"
#include "core/model/PropertyEdits.h"
#include "core/text/Gbk.h"
#include "gui/Texts.h"
#include "gui/property/CPropertyPanel.h"

#include <QLineEdit>

namespace grix::gui {

void CPropertyPanel::layoutPicture() {
    place(1080, 50, 70, 55, 14);
    place(1081, 110, 67, 250, 18);
    place(1082, 50, 120, 120, 14);
    place(1083, 170, 117, 30, 18);
    place(1084, 50, 160, 120, 14);
    place(1085, 170, 157, 30, 18);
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
