#pragma once
// The font configuration the window's first text needs, loaded before Qt asks
// for it. fontconfig's own first load also reads every template it ships
// (/usr/share/fontconfig/conf.avail, some 60 files) for the descriptions that
// fc-conflist prints, which no font match uses: a third of its cost at start.

namespace tessaly::app {

// Loads the configuration the user's fonts.conf (or FONTCONFIG_FILE) names,
// builds its font list and makes it fontconfig's current one, as fontconfig
// would at its first use. Leaves everything to fontconfig (false) when the
// configuration does not load or names no cache folder: its own first load
// then applies its fallbacks.
bool LoadFontConfiguration();

}  // namespace tessaly::app
