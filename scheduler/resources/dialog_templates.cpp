/*
 * Holds the layouts of five dialogs as constant tables and looks them up by name. A caller gets a
 * DialogTemplate from FindDialogTemplate, walks its controls in order or picks one with Find, and
 * reads the rest as plain data. Each table of controls is tied to its caption, size and font in
 * kTemplates, which both free functions read. Nothing is copied or built at run time: results
 * point into static constants, so they stay valid for the whole run and need no release. A null
 * result is the only sign of a failed lookup.
 */
#include "dialog_templates.h"

#include <array>

namespace klw {

namespace {

using K = ControlKind;
using namespace ctl;

// The execution list: the entries' descriptions and the buttons that work on them.
constexpr ControlTemplate kProgrammliste[] = {
    {105, K::Label, "Ausführungsbeschreibungen", 5, 5, 116, 8, 0},
    {101, K::ListBox, "", 5, 15, 117, 89, kSorted},
    {102, K::PushButton, "Hinzufügen", 127, 15, 60, 12, kTabStop},
    {103, K::PushButton, "Ändern", 127, 30, 60, 12, kTabStop | kDisabled},
    {104, K::PushButton, "Löschen", 127, 45, 60, 12, kTabStop | kDisabled},
    {1, K::PushButton, "Weiter", 127, 92, 60, 12, kTabStop | kDefault},
};

// The entry editor. The group boxes come after the controls they frame, as in the template
// the program was laid out with; they are drawn behind them.
constexpr ControlTemplate kHinzudlg[] = {
    {kNoControlId, K::Label, "Beschreibung :", 4, 5, 55, 8, kRight},
    {110, K::Edit, "", 60, 4, 162, 12, kTabStop},
    {142, K::Label, "Befehlszeile :", 4, 20, 55, 8, kRight},
    {111, K::Edit, "", 60, 18, 162, 12, kTabStop},
    {kNoControlId, K::Label, "Stunde", 8, 45, 25, 8, 0},
    {112, K::NumberField, "12", 8, 54, 15, 12, kTabStop | kCenter},
    {113, K::Spinner, "", 23, 54, 10, 12, 0},
    {kNoControlId, K::Label, "Minute", 37, 45, 23, 8, 0},
    {114, K::NumberField, "30", 37, 54, 15, 12, kTabStop | kCenter},
    {115, K::Spinner, "", 52, 54, 10, 12, 0},
    {kNoControlId, K::Label, "Tag", 8, 69, 16, 8, 0},
    {116, K::NumberField, "30", 8, 78, 15, 12, kTabStop | kCenter},
    {117, K::Spinner, "", 23, 78, 10, 12, 0},
    {kNoControlId, K::Label, "Monat", 37, 69, 24, 8, 0},
    {118, K::ComboBox, "", 37, 78, 54, 58, kTabStop},
    {kNoControlId, K::Label, "Jahr", 95, 69, 23, 8, 0},
    {119, K::NumberField, "1991", 95, 78, 21, 12, kTabStop | kCenter},
    {120, K::Spinner, "", 116, 78, 10, 12, 0},
    {132, K::GroupBox, "erste Ausfühung", 4, 31, 127, 68, 0},
    {121, K::CheckBox, "Mo", 9, 114, 28, 10, kTabStop | kTextLeft},
    {122, K::CheckBox, "Di", 9, 126, 28, 10, kTabStop | kTextLeft},
    {123, K::CheckBox, "Mi", 38, 114, 28, 10, kTabStop | kTextLeft},
    {124, K::CheckBox, "Do", 38, 126, 28, 10, kTabStop | kTextLeft},
    {125, K::CheckBox, "Fr", 67, 114, 28, 10, kTabStop | kTextLeft},
    {126, K::CheckBox, "Sa", 67, 126, 28, 10, kTabStop | kTextLeft},
    {127, K::CheckBox, "So", 96, 114, 28, 10, kTabStop | kTextLeft},
    {133, K::GroupBox, "Ausführungstage", 4, 101, 127, 40, 0},
    {140, K::RadioButton, "Programm", 150, 56, 56, 12, kTabStop | kGroup},
    {139, K::RadioButton, "Nachricht", 150, 67, 56, 12, kTabStop},
    {143, K::CheckBox, "als Symbol", 150, 84, 55, 12, kTabStop},
    {kNoControlId, K::Line, "", 135, 81, 87, 1, 0},
    {141, K::GroupBox, "Ausführungsart", 135, 46, 87, 53, 0},
    {128, K::NumberField, "999", 139, 115, 18, 12, kTabStop | kCenter},
    {129, K::Spinner, "", 157, 115, 10, 12, 0},
    {130, K::ComboBox, "", 171, 115, 47, 55, kTabStop},
    {134, K::GroupBox, "Ausfühungsabstand", 135, 101, 87, 31, 0},
    {136, K::RadioButton, "alle", 144, 145, 35, 12, kTabStop | kGroup},
    {137, K::RadioButton, "letzte", 144, 157, 35, 12, kTabStop},
    {138, K::RadioButton, "keine", 181, 145, 35, 12, kTabStop},
    {135, K::GroupBox, "Nachholen", 135, 133, 87, 40, 0},
    {131, K::PushButton, "Durchsuchen", 148, 33, 60, 12, kTabStop},
    {2, K::PushButton, "Abbrechen", 4, 161, 60, 12, kTabStop},
    {1, K::PushButton, "Übernehmen", 71, 161, 60, 12, kTabStop | kDefault | kDisabled},
};

// The entry viewer: eight lines of right-aligned caption, black frame and value label.
constexpr ControlTemplate kZeigeeintrag[] = {
    {kNoControlId, K::Label, "Beschreibung:", 0, 6, 87, 8, kRight},
    {kNoControlId, K::Frame, "", 88, 4, 167, 12, 0},
    {101, K::Label, "---", 90, 6, 163, 8, 0},
    {100, K::Label, "Befehlszeile:", 0, 20, 87, 8, kRight},
    {kNoControlId, K::Frame, "", 88, 18, 167, 12, 0},
    {102, K::Label, "---", 90, 20, 163, 8, 0},
    {kNoControlId, K::Label, "erste Ausführung: ", 0, 34, 87, 8, kRight},
    {kNoControlId, K::Frame, "", 88, 32, 167, 12, 0},
    {103, K::Label, "---", 90, 34, 163, 8, 0},
    {kNoControlId, K::Label, "bisher letzte Ausführung:", 0, 48, 87, 8, kRight},
    {kNoControlId, K::Frame, "", 88, 46, 167, 12, 0},
    {106, K::Label, "---", 90, 48, 163, 8, 0},
    {kNoControlId, K::Label, "nächste Ausführung:", 0, 62, 87, 8, kRight},
    {kNoControlId, K::Frame, "", 88, 60, 167, 12, 0},
    {107, K::Label, "---", 90, 62, 163, 8, 0},
    {kNoControlId, K::Label, "Ausfühungsabstand:", 0, 76, 87, 8, kRight},
    {kNoControlId, K::Frame, "", 88, 74, 167, 12, 0},
    {104, K::Label, "---", 90, 76, 163, 8, 0},
    {kNoControlId, K::Label, "Ausfühungstage:", 0, 90, 87, 8, kRight},
    {kNoControlId, K::Frame, "", 88, 88, 167, 12, 0},
    {105, K::Label, "---", 90, 90, 163, 8, 0},
    {kNoControlId, K::Label, "Ausfühungsart:", 0, 104, 87, 8, kRight},
    {kNoControlId, K::Frame, "", 88, 102, 167, 12, 0},
    {108, K::Label, "---", 90, 104, 163, 8, 0},
    {1, K::PushButton, "Weiter", 195, 116, 60, 12, kTabStop | kDefault},
};

// The settings dialog. Each hand's group: three columns (caption, black frame with the value
// label, spinner) at x 9, 49 and 89, and the two shape radio buttons at x 127.
constexpr ControlTemplate kEinstellung[] = {
    {131, K::GroupBox, "Stundenanzeige", 4, 3, 169, 44, 0},
    {kNoControlId, K::Label, "Anfang", 9, 17, 30, 8, 0},
    {kNoControlId, K::Frame, "", 9, 25, 20, 12, 0},
    {111, K::Label, "###", 12, 27, 14, 8, kCenter},
    {101, K::Spinner, "", 29, 25, 10, 12, 0},
    {kNoControlId, K::Label, "Ende", 49, 17, 30, 8, 0},
    {kNoControlId, K::Frame, "", 49, 25, 20, 12, 0},
    {112, K::Label, "###", 52, 27, 14, 8, kCenter},
    {102, K::Spinner, "", 69, 25, 10, 12, 0},
    {kNoControlId, K::Label, "Stärke", 89, 17, 30, 8, 0},
    {kNoControlId, K::Frame, "", 89, 25, 20, 12, 0},
    {113, K::Label, "##", 92, 27, 14, 8, kCenter},
    {103, K::Spinner, "", 109, 25, 10, 12, 0},
    {121, K::RadioButton, "Linie", 127, 16, 44, 11, kGroup},
    {122, K::RadioButton, "Dreieck", 127, 28, 44, 11, 0},
    {132, K::GroupBox, "Minutenanzeige", 4, 48, 169, 44, 0},
    {kNoControlId, K::Label, "Anfang", 9, 62, 30, 8, 0},
    {kNoControlId, K::Frame, "", 9, 70, 20, 12, 0},
    {114, K::Label, "###", 12, 72, 14, 8, kCenter},
    {104, K::Spinner, "", 29, 70, 10, 12, 0},
    {kNoControlId, K::Label, "Ende", 49, 62, 30, 8, 0},
    {kNoControlId, K::Frame, "", 49, 70, 20, 12, 0},
    {115, K::Label, "###", 52, 72, 14, 8, kCenter},
    {105, K::Spinner, "", 69, 70, 10, 12, 0},
    {kNoControlId, K::Label, "Stärke", 89, 62, 30, 8, 0},
    {kNoControlId, K::Frame, "", 89, 70, 20, 12, 0},
    {116, K::Label, "##", 92, 72, 14, 8, kCenter},
    {106, K::Spinner, "", 109, 70, 10, 12, 0},
    {124, K::RadioButton, "Linie", 127, 62, 44, 11, kGroup},
    {125, K::RadioButton, "Dreieck", 127, 73, 44, 11, 0},
    {133, K::GroupBox, "Sekundenanzeige", 4, 93, 169, 44, 0},
    {kNoControlId, K::Label, "Anfang", 9, 107, 30, 8, 0},
    {kNoControlId, K::Frame, "", 9, 115, 20, 12, 0},
    {117, K::Label, "###", 12, 117, 14, 8, kCenter},
    {107, K::Spinner, "", 29, 115, 10, 12, 0},
    {kNoControlId, K::Label, "Ende", 49, 107, 30, 8, 0},
    {kNoControlId, K::Frame, "", 49, 115, 20, 12, 0},
    {118, K::Label, "###", 52, 117, 14, 8, kCenter},
    {108, K::Spinner, "", 69, 115, 10, 12, 0},
    {kNoControlId, K::Label, "Stärke", 89, 107, 30, 8, 0},
    {kNoControlId, K::Frame, "", 89, 115, 20, 12, 0},
    {119, K::Label, "##", 92, 117, 14, 8, kCenter},
    {109, K::Spinner, "", 109, 115, 10, 12, 0},
    {127, K::RadioButton, "Linie", 127, 99, 44, 11, kGroup},
    {128, K::RadioButton, "Dreieck", 127, 111, 44, 11, 0},
    {134, K::CheckBox, "Anzeigen", 124, 123, 48, 13, kTabStop},
    {120, K::GroupBox, "weitere Einstellungen", 178, 3, 107, 89, 0},
    {136, K::CheckBox, "Symbolposition merken", 182, 16, 100, 11, kTabStop},
    {138, K::CheckBox, "Uhr im Symbol anzeigen", 182, 30, 100, 11, kTabStop},
    {140, K::CheckBox, "automatisch starten", 182, 44, 100, 11, kTabStop},
    {141, K::CheckBox, "Protokoll führen", 182, 58, 100, 11, kTabStop},
    {142, K::CheckBox, "Uhr im Infobereich", 182, 72, 100, 11, kTabStop},
    {1, K::PushButton, "Übernehmen", 220, 106, 65, 12, kTabStop | kDefault},
    {2, K::PushButton, "Abbrechen", 220, 125, 65, 12, kTabStop},
};

// The task list of "Wechseln zu...": the desktop's windows, in the window manager's order.
constexpr ControlTemplate kTaskliste[] = {
    {101, K::ListBox, "", 5, 5, 170, 81, kTabStop},
    {1, K::PushButton, "Wechseln zu", 25, 92, 60, 12, kTabStop | kDefault},
    {2, K::PushButton, "Abbrechen", 95, 92, 60, 12, kTabStop},
};

// Each span takes its length from the array it is given, so a control added to a table needs no
// count changed here. The tables must stay above this line and keep static storage, since the
// templates only refer to them. Width and height have to hold the controls: in PROGRAMMLISTE the
// buttons end at 127 + 60 = 187 of 191, in ZEIGEEINTRAG the button at 195 + 60 = 255 of 258. Font
// and point size set the scale of these units, so changing them resizes the whole dialog.
constexpr std::array kTemplates = {
    DialogTemplate{"PROGRAMMLISTE", "Klockwarden - Ausführungsliste", 191, 107, "Helv", 8,
                   kProgrammliste},
    DialogTemplate{"HINZUDLG", "Klockwarden -- Eintrag hinzufügen", 227, 177, "Helv", 8, kHinzudlg},
    DialogTemplate{"ZEIGEEINTRAG", "Klockwarden - Bestehenden Eintrag ansehen", 258, 131, "Helv", 8,
                   kZeigeeintrag},
    DialogTemplate{"EINSTELLUNG", "Klockwarden - Einstellung", 288, 140, "Helv", 8, kEinstellung},
    DialogTemplate{"TASKLISTE", "Task-Liste", 180, 110, "Helv", 8, kTaskliste},
};

}  // namespace

// Goes through the controls in template order and stops at the first match. Apart from
// kNoControlId no number occurs twice within one of the templates here, so the order matters only
// for that one: asking for it gives the first unnumbered control, in HINZUDLG the "Beschreibung :"
// label, and null in PROGRAMMLISTE, which has none. Numbers do repeat from one template to
// another: 101 is a list box in PROGRAMMLISTE, a label in ZEIGEEINTRAG and a spinner in
// EINSTELLUNG, so the search must start from the right dialog.
const ControlTemplate* DialogTemplate::Find(int id) const {
    // Bound by reference because the address is handed out; a copy would be gone after the loop
    // turn.
    for (const ControlTemplate& control : controls) {
        if (control.id == id) {
            return &control;
        }
    }
    // Callers have to allow for this: number 2, the "Abbrechen" button, is missing from
    // PROGRAMMLISTE and ZEIGEEINTRAG, while number 1 is the default button in all five.
    return nullptr;
}

// The pointer returned leads into kTemplates itself, so the caller must not delete it and may keep
// it, and two lookups of one name give the same address. The view passed in is only read during
// the call.
const DialogTemplate* FindDialogTemplate(std::string_view name) {
    for (const DialogTemplate& dialog : kTemplates) {
        // Compares length and bytes, not addresses, so a name from any buffer matches, but
        // "taskliste" does not find TASKLISTE.
        if (dialog.name == name) {
            return &dialog;
        }
    }
    // Reached for an unknown or an empty name, as no entry has an empty one.
    return nullptr;
}

// The span covers the whole of kTemplates without copying it, in the order the templates are
// listed there, PROGRAMMLISTE first. A template added to the array shows up here and in
// FindDialogTemplate with no other change. Positions shift when entries are inserted, so a single
// dialog is better fetched by name.
std::span<const DialogTemplate> AllDialogTemplates() {
    return kTemplates;
}

}  // namespace klw
