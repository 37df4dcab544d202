#include "list_controls.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace klw {
namespace {

QStringList Sorted(const QStringList& lines) {
    ListBox list(nullptr, true);
    for (const QString& line : lines) {
        list.AddString(line);
    }
    return list.Lines();
}

// Umlauts stand with their base letters and case is ignored, as German readers expect; only
// lines that are otherwise equal go by case, capitals first. Without a language of its own (the
// C locale) the list sorts as German, the language of everything the program shows.
TEST(ListBox, SortsAsGermanReadersExpect) {
    const QStringList lines = {
        QString::fromUtf8("tool.sh"), QString::fromUtf8("Ärger.sh"), QString::fromUtf8("Zeitung"),
        QString::fromUtf8("apfel"),   QString::fromUtf8("Öl"),       QString::fromUtf8("Ober"),
        QString::fromUtf8("Übung"),   QString::fromUtf8("Uhr"),      QString::fromUtf8("ärger.sh"),
        QString::fromUtf8("Anton"),   QString::fromUtf8("Arger"),
    };
    const QStringList expected = {
        QString::fromUtf8("Anton"),    QString::fromUtf8("apfel"),    QString::fromUtf8("Arger"),
        QString::fromUtf8("Ärger.sh"), QString::fromUtf8("ärger.sh"), QString::fromUtf8("Ober"),
        QString::fromUtf8("Öl"),       QString::fromUtf8("tool.sh"),  QString::fromUtf8("Übung"),
        QString::fromUtf8("Uhr"),      QString::fromUtf8("Zeitung"),
    };
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        QLocale::setDefault(locale);
        EXPECT_EQ(Sorted(lines).join(" | ").toStdString(), expected.join(" | ").toStdString())
            << locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace klw
