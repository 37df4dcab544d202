#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace klw {

// The crossing between the scheduler's code page 1252 texts and what Qt shows.
QString QStringFromCp1252(std::string_view bytes);
std::string Cp1252FromQString(const QString& text);

}  // namespace klw
