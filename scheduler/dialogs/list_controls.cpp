/*
 * Provides a single-selection list box and a combo box that are driven by line index, with -1 for
 * no selection. User actions reach the dialogs as Notified signals, while the methods that add,
 * delete or select lines block signals, so their callers must update dependent controls
 * themselves. A sorted list box relies on its lines being in SortsBefore order, so new lines have
 * to come in through AddString.
 */
#include "list_controls.h"

#include <QSignalBlocker>

namespace klw {

namespace {

// The C locale names no language, so German sorting rules stand in for it.
QCollator ListCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::German, QLocale::Germany);
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

}  // namespace

// Lines that differ only in case are ordered by character code: "Mail" (M is 77) comes before
// "mail" (m is 109). Only identical texts count as equal.
bool ListBox::SortsBefore(const QString& a, const QString& b) const {
    const int folded = collator_.compare(a, b);
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

ListBox::ListBox(QWidget* parent, bool sorted)
    : QListWidget(parent), sorted_(sorted), collator_(ListCollator()) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemSelectionChanged, this,
            [this] { emit Notified(Notify::SelChange); });
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this] { emit Notified(Notify::DoubleClick); });
}

int ListBox::AddString(const QString& text) {
    // After the lines that sort before it or equal it, found by halving: a long list fills in
    // n log n comparisons.
    int index = count();
    if (sorted_) {
        int low = 0;
        while (low < index) {
            const int middle = low + (index - low) / 2;
            if (SortsBefore(text, item(middle)->text())) {
                index = middle;
            } else {
                low = middle + 1;
            }
        }
    }
    const QSignalBlocker quiet(this);
    insertItem(index, text);
    return index;
}

void ListBox::DeleteString(int index) {
    if (index < 0 || index >= count()) {
        return;
    }
    const QSignalBlocker quiet(this);
    // Asked before takeItem, which hands the item over to be deleted here.
    const bool wasSelected = item(index)->isSelected();
    delete takeItem(index);
    // The list moves its selection to the next line; a deleted selection leaves none.
    if (wasSelected) {
        clearSelection();
        setCurrentItem(nullptr);
    }
}

int ListBox::FindExact(const QString& text) const {
    for (int index = 0; index < count(); ++index) {
        if (item(index)->text() == text) {
            return index;
        }
    }
    return -1;
}

void ListBox::SetSelIndex(int index) {
    const QSignalBlocker quiet(this);
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    // Qt keeps the current line and the selected line apart; both are set because SelIndex reads
    // the selection.
    setCurrentRow(index);
    item(index)->setSelected(true);
}

int ListBox::SelIndex() const {
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

QString ListBox::SelString() const {
    const int index = SelIndex();
    return index < 0 ? QString() : item(index)->text();
}

QStringList ListBox::Lines() const {
    QStringList lines;
    for (int index = 0; index < count(); ++index) {
        lines << item(index)->text();
    }
    return lines;
}

IndexComboBox::IndexComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    // Qt emits activated for the user's choice only, not when the program sets the index.
    connect(this, &QComboBox::activated, this, [this] { emit Notified(Notify::SelChange); });
}

void IndexComboBox::AddLines(const QStringList& lines) {
    const QSignalBlocker quiet(this);
    addItems(lines);
    // Qt selects the first line when an empty box is filled; this undoes it.
    setCurrentIndex(-1);
}

void IndexComboBox::SetSelIndex(int index) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

}  // namespace klw
