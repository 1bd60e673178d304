#pragma once
// The command-line programs' messages in the user's language, through
// gettext (glibc's own): the language comes from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG, and a language without a catalogue, or a locale that
// is not installed, leaves the English text. No library beyond the C one, so
// that `tessaly` stays light. Only words for people are translated: option
// names, JSON keys, status words and exit statuses stay as they are.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tessaly {

// Takes the messages' locale from the environment and finds the catalogues:
// beside the program (`<program's folder>/../share/locale`, the build tree
// and an installed bin/ alike), at `fromInstalledProgram` relative to the
// program's folder (for one installed elsewhere than bin/), else where the
// build installs them. Call once, first thing in main.
void UseUserLanguage(std::string_view fromInstalledProgram = "../share/locale");

// The message in the user's language; `english` itself when there is no
// translation. Marked for xgettext with --keyword=Tr.
const char* Tr(const char* english);

// `format` with each "%s" replaced by the next of `values`, in order.
std::string Filled(std::string_view format, std::initializer_list<std::string_view> values);

}  // namespace tessaly
