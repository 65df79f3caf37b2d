// The version window: the program's version history, oldest first.
#pragma once

#include "shell/help_dialog.h"

namespace mrv {

class MrvHlvr : public HelpDialog {
  Q_OBJECT

 public:
  explicit MrvHlvr(QWidget* parent = nullptr);
};

}  // namespace mrv
