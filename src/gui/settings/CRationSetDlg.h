#pragma once
// "配方设置": the two controller resources of the ration (recipe), their
// start addresses and the ration's length in bytes.
#include "core/settings/RationSettings.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;

namespace grix::gui {

class CGRIXDoc;

class CRationSetDlg : public QDialog {
    Q_OBJECT
public:
    CRationSetDlg(CGRIXDoc &doc, QWidget *parent = nullptr);

public slots:
    // Refuses a ration that does not fit either resource; stores the record
    // when there is none yet or a field differs.
    void accept() override;

private:
    struct Resource {
        std::vector<int> variables;
        QComboBox *list = nullptr;
        QLineEdit *start = nullptr;
        QString previous;
    };
    void connectResource(Resource &r);
    const Variable *chosen(const Resource &r) const;
    RationSettings settingsShown() const;

    CGRIXDoc &doc_;
    Resource linked_;
    Resource target_;
    QLineEdit *length_ = nullptr;
    QString previousLength_;
};

} // namespace grix::gui
