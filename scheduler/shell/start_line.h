#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings_store.h"

namespace klw {

// The start line of WIN.INI ([windows] load=), which names the programs started with the
// system, and the desktop autostart entry kept in step with it.

// The words of a text separated by blanks (20 hex only); runs of blanks count as one. Every
// word is returned whole, however many and however long.
std::vector<std::string> SplitWords(std::string_view text);

// The start line without any word naming this program (same base name, ignoring case), with the
// program's own path appended when autostart is set; every word followed by one blank.
std::string RebuildStartLine(std::string_view line, std::string_view ownPath, bool autostart);

// Rewrites WIN.INI [windows] load= and keeps the desktop autostart entry in step with it.
void UpdateStartLine(bool autostart, const SettingsFiles& files);

}  // namespace klw
