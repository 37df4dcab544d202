#pragma once

#include <string>
#include <string_view>

namespace dos {

// A command-line parameter is a switch when it starts with "-", or when it is "/" and one
// character ("/r", "/?"): on Linux a longer parameter starting with "/" is an absolute path.
bool IsSwitch(std::string_view parameter);

// The two long options of Linux habit that both tools understand besides their DOS switches;
// any other parameter starting with "--" stays a switch whose second character is "-".
enum class LongOption { None, Help, Version };
LongOption LongOptionOf(std::string_view parameter);

// A mask parameter split the DOS way: "\" counts as "/", the directory part runs up to and
// including the last "/", the rest is the mask. Host paths are not cut to DOS lengths.
struct MaskParameter {
    std::string dir;   // host path, empty or ending in "/"
    std::string mask;  // code page 437 form, as masks are compared
};
MaskParameter SplitMaskParameter(std::string_view parameter);

// Appends a mask to a list of masks joined by ";".
void AppendMask(std::string& mask_list, std::string_view mask);

}  // namespace dos
