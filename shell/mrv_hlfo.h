// The information window: what the program is and where to read more.
#pragma once

#include "shell/help_dialog.h"

namespace mrv {

class MrvHlfo : public HelpDialog {
  Q_OBJECT

 public:
  explicit MrvHlfo(QWidget* parent = nullptr);
};

}  // namespace mrv
