// The equipment states of a decoded frame as words (ON, OFF, AUTO, ...), for
// the spreadsheet export. They come from the same status table as the report.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "telemetry_store.h"

namespace mrv {

// (field name, word) in the column order of the CSV export: main_relay, dcm,
// sram, packet, jta, jtd, geomag_sensor, sun_sensor, uvc, uvc_level, pcu_mode,
// pcu_level, battery_mode, battery_logic, digitalker, uvc_act_pas, cpu.
std::vector<std::pair<std::string, std::string>> FrameStateWords(const TelemetryStore& store, int row);

}  // namespace mrv
