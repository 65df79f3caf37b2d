// What moruvex2-cli writes with Qt Core (see output_module.h).
#include "cli/output_module.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <type_traits>

#include "render/save_file.h"
#include "render/sjis_text.h"

namespace {

// A path goes through Qt's file name decoding and not through QString::fromStdString, which takes
// its input as UTF-8, because file names follow the system's own encoding.
QString FileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Fits a render check, which reports through a QString, to the std::string form of the entry
// points. `reason` is set only when the check refuses.
bool Check(bool (*check)(const QString&, QString*), const std::string& path, std::string& reason) {
  QString why;
  if (check(FileName(path), &why)) return true;
  reason = why.toStdString();
  return false;
}

}  // namespace

// C linkage keeps the symbol name unmangled, so that it equals the string in kOutputModule. The
// number is the one compiled into this module.
extern "C" __attribute__((visibility("default"))) int mrv_output_module_version() {
  return mrv::cli::kOutputModuleVersion;
}

extern "C" __attribute__((visibility("default"))) bool mrv_sjis_file_bytes(const std::string& text,
                                                                          std::string& bytes) {
  // `text` is read as UTF-8. On failure `bytes` stays as it was, and no reason is passed on.
  const std::optional<QByteArray> encoded = mrv::render::SjisFileBytes(QString::fromStdString(text));
  if (!encoded) return false;
  bytes = encoded->toStdString();
  return true;
}

extern "C" __attribute__((visibility("default"))) bool mrv_save_file(const std::string& path,
                                                                    const std::string& bytes,
                                                                    std::string& reason) {
  QString why;
  // The conversion goes by the string's length, so zero bytes in a binary picture are kept.
  if (mrv::render::SaveFileAtomically(FileName(path), QByteArray::fromStdString(bytes), &why)) {
    return true;
  }
  reason = why.toStdString();
  return false;
}


extern "C" __attribute__((visibility("default"))) bool mrv_can_save_file(const std::string& path, std::string& reason) {
  return Check(&mrv::render::CanSaveFile, path, reason);
}

extern "C" __attribute__((visibility("default"))) bool mrv_links_may_be_followed(const std::string& path,
                                                                                std::string& reason) {
  return Check(&mrv::render::LinksMayBeFollowed, path, reason);
}

// The entry points have the types the program calls them through.
static_assert(std::is_same_v<decltype(&mrv_sjis_file_bytes), mrv::cli::SjisEntry>);
// A symbol looked up by name carries no type. Without these checks a changed parameter would still
// build and go wrong only at the call; a deliberate change also needs a new kOutputModuleVersion.
static_assert(std::is_same_v<decltype(&mrv_save_file), mrv::cli::SaveEntry>);
static_assert(std::is_same_v<decltype(&mrv_can_save_file), mrv::cli::CheckEntry>);
static_assert(std::is_same_v<decltype(&mrv_links_may_be_followed), mrv::cli::CheckEntry>);
