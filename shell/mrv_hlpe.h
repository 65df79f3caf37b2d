// The help window: how to prepare a telemetry file, with sample lines.
#pragma once

#include "shell/help_dialog.h"

namespace mrv {

class MrvHlpe : public HelpDialog {
  Q_OBJECT

 public:
  explicit MrvHlpe(QWidget* parent = nullptr);
};

}  // namespace mrv
