#include "shell/listen_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/module/listen_module.h"
#include "modules/module_loader.h"
#include "shell/mrv_indi.h"

namespace mrv {

namespace {

constexpr std::size_t kHeadBytes = 64;
// How often the windows' events run while the recording is listened to.
constexpr std::chrono::milliseconds kEventInterval(30);

// What the listening thread and the windows share. The thread keeps it alive
// when the windows stop waiting for it.
struct Listening {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  audio::ListenResult result;
  std::atomic<int> percent{0};
  std::atomic<bool> stop{false};  // the windows no longer want the result
};

// The listening module's entry point, loaded at the first call. Empty, with
// the loader's reason, when it does not load.
const ModuleSymbol& ListenModule() {
  static const ModuleSymbol module = LoadModuleSymbol(kListenModule, kListenSymbol);
  return module;
}

audio::ListenResult ListenFile(const std::string& path, const audio::ListenProgress& progress) {
  const ModuleSymbol& module = ListenModule();
  audio::ListenResult result;
  if (module.address) {
    reinterpret_cast<ListenEntry>(module.address)(path, progress, result);
  } else {
    result.error = "recordings cannot be read: " + module.error;
  }
  return result;
}

}  // namespace

bool IsRecording(const QString& path) {
  const int fd = ::open(path.toStdString().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  char head[kHeadBytes];
  ssize_t got = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = ::read(fd, head, sizeof head);
  ::close(fd);
  return got > 0 && audio::LooksLikeRecording(std::string_view(head, static_cast<std::size_t>(got)));
}

std::optional<audio::ListenResult> ListenWithIndicator(ui::UiServices& ui, MrvIndi& indicator, const QString& path,
                                                       ListenFunction listen) {
  if (!listen) listen = ListenFile;
  auto listening = std::make_shared<Listening>();
  std::thread([listening, listen = std::move(listen), file = path.toStdString()] {
    audio::ListenResult result = listen(file, [&listening](int percent) {
      listening->percent = percent;
      return !listening->stop;
    });
    const std::lock_guard<std::mutex> lock(listening->mutex);
    listening->result = std::move(result);
    listening->done = true;
    listening->finished.notify_all();
  }).detach();

  // The thread stops at its next percentage and drops what it heard; the
  // windows go on at once.
  auto stopped = [&listening] {
    listening->stop = true;
    audio::ListenResult result;
    result.readable = true;
    result.stopped = true;
    return result;
  };
  int shown = -1;
  for (;;) {
    if (ui.Ending()) return std::nullopt;
    if (indicator.StopAsked()) return stopped();
    const int percent = listening->percent;
    // Closed by the user, the indicator comes back at once, as it does at
    // the next frame of a decode run.
    if (percent != shown || !indicator.isVisible()) {
      indicator.ShowListening(percent);  // lets the events run
      shown = percent;
    } else {
      ui.ProcessEvents();
    }
    std::unique_lock<std::mutex> lock(listening->mutex);
    if (listening->finished.wait_for(lock, kEventInterval, [&] { return listening->done; })) break;
  }
  if (ui.Ending()) return std::nullopt;
  // "中止" pressed as the listening ended: the user's word holds.
  if (indicator.StopAsked()) return stopped();
  indicator.ShowListening(100);
  const std::lock_guard<std::mutex> lock(listening->mutex);
  return std::move(listening->result);
}

HoldAllButEnd::HoldAllButEnd(QWidget* window) {
  if (window) Hold(window);
}

HoldAllButEnd::~HoldAllButEnd() {
  for (const QPointer<QWidget>& widget : held_) {
    if (widget) widget->setEnabled(true);
  }
}

// Disables the children of `widget` that do not hold the "終了", and looks
// inside the one that does.
void HoldAllButEnd::Hold(QWidget* widget) {
  QWidget* end = widget->findChild<QWidget*>(QStringLiteral("EndComd"));
  if (!end) {
    if (widget->isEnabled()) {
      widget->setEnabled(false);
      held_.push_back(widget);
    }
    return;
  }
  for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != end && !child->isWindow()) Hold(child);
  }
}

}  // namespace mrv
