// What moruvex2-cli writes with Qt Core (see output_module.h).
#include "cli/output_module.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>
#include <type_traits>

#include "render/save_file.h"
#include "render/sjis_text.h"

extern "C" __attribute__((visibility("default"))) bool mrv_sjis_file_bytes(const std::string& text,
                                                                          std::string& bytes) {
  const std::optional<QByteArray> encoded = mrv::render::SjisFileBytes(QString::fromStdString(text));
  if (!encoded) return false;
  bytes = encoded->toStdString();
  return true;
}

extern "C" __attribute__((visibility("default"))) bool mrv_save_file(const std::string& path,
                                                                    const std::string& bytes,
                                                                    std::string& reason) {
  QString why;
  if (mrv::render::SaveFileAtomically(QFile::decodeName(QByteArray::fromStdString(path)),
                                      QByteArray::fromStdString(bytes), &why)) {
    return true;
  }
  reason = why.toStdString();
  return false;
}

// The entry points have the types the program calls them through.
static_assert(std::is_same_v<decltype(&mrv_sjis_file_bytes), mrv::cli::SjisEntry>);
static_assert(std::is_same_v<decltype(&mrv_save_file), mrv::cli::SaveEntry>);
