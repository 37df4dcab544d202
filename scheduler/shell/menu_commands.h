#pragma once

namespace klw {

// The program's window-menu commands, the command values the icon's window menu carries.
enum WindowMenuCommand : unsigned {
    CmdSettings = 10,          // "Allgemeines" under "Einstellung"
    CmdExecutionList = 12,     // "Ausführungsliste"
    CmdAbout = 13,             // "Über Klockwarden"
    CmdHourColour = 14,        // "Stundenzeiger" under "Einstellung", "Farben"
    CmdMinuteColour = 15,      // "Minutenzeiger"
    CmdSecondColour = 16,      // "Sekundenzeiger"
    CmdBackgroundColour = 17,  // "Hintergrund"
};

}  // namespace klw
