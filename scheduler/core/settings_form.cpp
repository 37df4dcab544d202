/*
 * Gives the nine spinners of a settings record their limits; a position that lies outside its new
 * range is neither moved nor reported.
 */
#include "settings_form.h"

namespace klw {

void SetSettingsRanges(SettingsForm& form, std::int16_t radiusLimit) {
    // Negation promotes to int, hence the cast back.
    const auto low = static_cast<std::int16_t>(-radiusLimit);
    for (SpinRange* radius : {&form.HourStart, &form.HourEnd, &form.MinuteStart, &form.MinuteEnd,
                              &form.SecondStart, &form.SecondEnd}) {
        radius->Low = low;
        radius->High = radiusLimit;
    }
    for (SpinRange* width : {&form.HourWidth, &form.MinuteWidth, &form.SecondWidth}) {
        width->Low = 1;
        width->High = 10;
    }
}

}  // namespace klw
