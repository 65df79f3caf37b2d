#include "shell/listen_run.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/module/listen_module.h"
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

// The listening module's entry point, loaded at the first call: from
// lib/moruvex2/modules beside the program's bin/ (the installed layout),
// else where the build tree made it. Empty, with the loader's reason, when
// neither loads.
struct LoadedModule {
  ListenEntry listen = nullptr;
  std::string error;
};

#ifdef MRV_BUILD_TREE
bool RunsFromBuildTree(const std::filesystem::path& self) {
  const std::filesystem::path tree = std::filesystem::path(MRV_BUILD_TREE).lexically_normal();
  const std::filesystem::path program = self.lexically_normal();
  auto t = tree.begin();
  auto p = program.begin();
  for (; t != tree.end() && !t->empty(); ++t, ++p) {
    if (p == program.end() || *p != *t) return false;
  }
  return true;
}
#endif

const LoadedModule& ListenModule() {
  static const LoadedModule module = [] {
    LoadedModule loaded;
    std::vector<std::string> places;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
      const std::filesystem::path prefix = self.parent_path().parent_path();
      places.push_back((prefix / "lib" / "moruvex2" / "modules" / kListenModuleName).string());
    }
#if defined(MRV_LISTEN_MODULE_BUILT) && defined(MRV_BUILD_TREE)
    // Only a program that runs from its own build tree loads the module built
    // there: an installed program never loads code from a folder that may not
    // exist, or may belong to someone else, on the machine it runs on.
    if (!ec && RunsFromBuildTree(self)) places.emplace_back(MRV_LISTEN_MODULE_BUILT);
#endif
    for (const std::string& place : places) {
      if (!std::filesystem::exists(place, ec)) continue;
      loaded.listen = LoadListenModule(place, loaded.error);
      if (loaded.listen) return loaded;
    }
    if (loaded.error.empty()) loaded.error = std::string(kListenModuleName) + " is not installed";
    return loaded;
  }();
  return module;
}

}  // namespace

ListenEntry LoadListenModule(const std::string& place, std::string& error) {
  void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    error = ::dlerror();
    return nullptr;
  }
  // A module of another build may take a progress or fill a result of
  // another layout: it is never called.
  const auto version = reinterpret_cast<ListenVersionEntry>(::dlsym(handle, kListenVersionSymbol));
  const int found = version ? version() : 1;
  if (found != kListenModuleVersion) {
    ::dlclose(handle);
    error = place + " belongs to another version of moruvex2 (its entry point is of version " +
            std::to_string(found) + ", this program takes version " + std::to_string(kListenModuleVersion) +
            "); install moruvex2 again";
    return nullptr;
  }
  const auto listen = reinterpret_cast<ListenEntry>(::dlsym(handle, kListenSymbol));
  if (!listen) {
    ::dlclose(handle);
    error = place + " has no " + kListenSymbol;
  }
  return listen;
}

namespace {

audio::ListenResult ListenFile(const std::string& path, const audio::ListenProgress& progress) {
  const LoadedModule& module = ListenModule();
  audio::ListenResult result;
  if (module.listen) {
    module.listen(path, progress, result);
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
