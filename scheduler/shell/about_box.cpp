/*
 * Builds the modal about box on the stack, with its text above one button, and blocks until it is
 * closed.
 */
#include "about_box.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "template_dialog.h"

namespace klw {

void RunAboutBox(QWidget* owner) {
    QDialog box(ModalParent(owner));
    UseModalFrame(box);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setWindowTitle(QString::fromUtf8(kAboutCaption));
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QLabel(QString::fromUtf8(kAboutText), &box);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* button = new QPushButton(QStringLiteral("Weiter"), &box);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // no resizing frame, no maximising
    // The final size must be known before CenterWindow places the box.
    box.adjustSize();
    CenterWindow(box);
    // Returns once the box is closed; its child widgets go with it.
    box.exec();
}

}  // namespace klw
