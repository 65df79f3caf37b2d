/*
 * Holds the shared services and store by reference, and announces every results path set, even an
 * unchanged one.
 */
#include "shell/services/shell_context.h"

namespace mrv {

ShellContext::ShellContext(ui::UiServices& services, TelemetryStore& decoded) : ui(services), store(decoded) {}

ShellContext::~ShellContext() = default;

void ShellContext::SetResultsPath(const QString& path) {
  resultsPath_ = path;
  emit resultsPathChanged(path);
}

}  // namespace mrv
