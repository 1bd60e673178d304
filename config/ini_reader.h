#pragma once
// Reads the part of the INI format that Qt's QSettings::IniFormat writes for
// plain strings and booleans: `[group]` lines, `key=value` lines, values in
// double quotes where they hold ; , = or blanks at an end, and Qt's escapes
// (\\ \" \n \t \r \a \b \f \v \0 \xHHHH, `@@` for a leading @). No Qt: the
// command line reads the same file the window writes.

#include <map>
#include <string>
#include <string_view>

namespace tessaly {

// The longest file read; a settings file is a few hundred bytes.
constexpr std::size_t kLongestIniFile = 64 * 1024;

// Each value by its QSettings key ("group/key"; keys of [General] have no
// group), as UTF-8. A value in a form this subset does not read (a list, a
// Qt type such as @ByteArray(…), an escape of an unpaired surrogate, text
// that is not UTF-8) is left out, as if absent. A key given twice keeps its
// first value, as QSettings does.
std::map<std::string, std::string> ReadIni(std::string_view text);

}  // namespace tessaly
