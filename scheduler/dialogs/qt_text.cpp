/*
 * Converts both ways through UTF-8, the form the code page functions and QString share.
 */
#include "qt_text.h"

#include "code_page_1252.h"

namespace klw {

QString QStringFromCp1252(std::string_view bytes) {
    return QString::fromStdString(Utf8FromCp1252(bytes));
}

std::string Cp1252FromQString(const QString& text) {
    return Cp1252FromUtf8(text.toStdString());
}

}  // namespace klw
