#include "app/utf8_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace mrv {

namespace {

bool CharacterSetIsUtf8() {
  const char* set = nl_langinfo(CODESET);
  return set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

}  // namespace

const char* TakeUtf8Locale() {
  // Fails, leaving the C locale, when the environment names a locale that is
  // not installed.
  std::setlocale(LC_ALL, "");
  if (CharacterSetIsUtf8()) return nullptr;
  // C.UTF-8 is always there on Debian; the others are where it is missing.
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) && CharacterSetIsUtf8()) {
      ::setenv("LC_ALL", name, 1);
      return name;
    }
  }
  std::setlocale(LC_ALL, "C");
  return nullptr;
}

}  // namespace mrv
