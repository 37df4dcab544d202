#pragma once

#include <QCollator>
#include <QComboBox>
#include <QListWidget>
#include <QStringList>
#include <cstdint>

#include "notification.h"

namespace klw {

// The list box: lines kept in alphabetical order when sorted, else in the order added. The order
// is the one German readers expect, as the platform's sorted list gave it with the user's
// language: umlauts with their base letters, case ignored, and only lines that are otherwise
// equal by case, capitals first. It follows the user's locale (QLocale()); without a language
// of its own (the C locale) it is German, the language of everything the program shows. Lines
// are addressed by text or index. Changes made through these calls
// send no notification; the user's selection changes (SelChange) and double clicks (DoubleClick)
// send Notified.
class ListBox : public QListWidget {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent = nullptr, bool sorted = true);

    bool IsSorted() const { return sorted_; }
    int AddString(const QString& text);  // returns the index where the line went
    void DeleteString(int index);
    int FindExact(const QString& text) const;  // -1 when no line has exactly that text
    void SetSelIndex(int index);               // -1 clears the selection
    int SelIndex() const;                      // -1 when none is selected
    QString SelString() const;                 // empty when none is selected
    QStringList Lines() const;

  signals:
    void Notified(klw::Notify code);

  private:
    bool SortsBefore(const QString& a, const QString& b) const;

    bool sorted_;
    QCollator collator_;
};

// The drop-down list whose value is the 0-based index of its selected line (-1 none). Loading
// only remembers the index, because a dialog adds the lines while it opens and then selects the
// remembered index. Selecting by the program sends no notification; the user's choice sends
// Notified(SelChange).
class IndexComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit IndexComboBox(QWidget* parent = nullptr);

    void Remember(std::int16_t index) { remembered_ = index; }
    std::int16_t Remembered() const { return remembered_; }
    void AddLines(const QStringList& lines);
    void SelectRemembered() { SetSelIndex(remembered_); }
    void SetSelIndex(int index);  // out of range selects nothing
    std::int16_t SelIndex() const { return static_cast<std::int16_t>(currentIndex()); }

  signals:
    void Notified(klw::Notify code);

  private:
    std::int16_t remembered_ = -1;
};

}  // namespace klw
