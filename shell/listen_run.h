// Listening to a recording of the beacon from the windows: the recording is
// read on a thread of its own while the windows' events go on, and the
// progress indicator shows how far it is.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/listen.h"
#include "shell/ui/ui_services.h"

namespace mrv {

class MrvIndi;

// True when `path` names a regular file whose first bytes are those of a
// recording. Opened without blocking: a FIFO is never waited for.
bool IsRecording(const QString& path);

// Listens to the recording at `path`, showing the percentage on `indicator`
// and letting the events run meanwhile. Empty when the program was ended
// during the listening (the listening then finishes on its own and its
// result is dropped); a result that says `stopped` when the indicator's
// "中止" was pressed (the listening then stops soon after, in the background).
//
// `listen` does the listening, on the thread: the listening module's when
// empty (tests give one of their own, which must keep what it captures alive).
using ListenFunction = std::function<audio::ListenResult(const std::string& path, const audio::ListenProgress& progress)>;
std::optional<audio::ListenResult> ListenWithIndicator(ui::UiServices& ui, MrvIndi& indicator, const QString& path,
                                                       ListenFunction listen = {});

// While it lives, every control of `window` takes no input but its "終了"
// (the control named EndComd), so that the program can still be ended while
// a recording is listened to and nothing else starts meanwhile.
class HoldAllButEnd {
 public:
  explicit HoldAllButEnd(QWidget* window);
  ~HoldAllButEnd();
  HoldAllButEnd(const HoldAllButEnd&) = delete;
  HoldAllButEnd& operator=(const HoldAllButEnd&) = delete;

 private:
  void Hold(QWidget* widget);
  std::vector<QPointer<QWidget>> held_;
};

}  // namespace mrv
