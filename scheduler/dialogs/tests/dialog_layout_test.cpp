// The dialogs' texts fit their controls in the font the dialogs use, so nothing shows clipped.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "dialog_templates.h"
#include "template_dialog.h"

namespace klw {
namespace {

TEST(DialogLayout, EveryTemplateTextFitsItsControl) {
    for (const DialogTemplate& dialogTemplate : AllDialogTemplates()) {
        SCOPED_TRACE(std::string(dialogTemplate.name));
        TemplateDialog dialog(nullptr, dialogTemplate.name);
        for (QWidget* widget : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                EXPECT_LE(button->sizeHint().width(), button->width())
                    << button->text().toStdString();
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace klw
