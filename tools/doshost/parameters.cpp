/*
 * Tells switches from paths by their first characters, matches long options exactly, and cuts mask
 * parameters at their last slash.
 */
#include "parameters.h"

#include "code_page_437.h"

namespace dos {

bool IsSwitch(std::string_view parameter) {
    if (parameter.empty()) {
        return false;
    }
    // A lone "-" is a switch, while "/" and "//" are not.
    return parameter[0] == '-' ||
           (parameter[0] == '/' && parameter.size() == 2 && parameter[1] != '/');
}

LongOption LongOptionOf(std::string_view parameter) {
    if (parameter == "--help") {
        return LongOption::Help;
    }
    if (parameter == "--version") {
        return LongOption::Version;
    }
    return LongOption::None;
}

MaskParameter SplitMaskParameter(std::string_view parameter) {
    std::string path(parameter);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {std::string(), DosNameFromHost(path)};
    }
    // "src\*.c" is cut into "src/" and "*.c"; "src\" gives "src/" and passes an empty name on for
    // the mask.
    return {path.substr(0, slash + 1), DosNameFromHost(std::string_view(path).substr(slash + 1))};
}

void AppendMask(std::string& mask_list, std::string_view mask) {
    if (!mask_list.empty()) {
        mask_list += ';';
    }
    mask_list += mask;
}

}  // namespace dos
