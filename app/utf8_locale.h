// The character set moruvex2 runs in. Its texts are Japanese and Qt takes
// every 8-bit text of the system (file names, the window caption it hands to
// the X server as WM_NAME) to be UTF-8; in the C or POSIX locale, or in one
// that is not installed, the caption would reach other programs as Latin-1
// mojibake.
#pragma once

namespace mrv {

// Sets the locale from the environment, and when its character set is not
// UTF-8 takes C.UTF-8 instead, also in the environment (LC_ALL), so that Qt's
// own set-up and the programs started from here see the same. Returns the
// name of the locale taken then, or nullptr when the caller's was kept (or no
// UTF-8 locale exists at all). Call it first in main(), before Qt.
const char* TakeUtf8Locale();

}  // namespace mrv
