// The rows of moruvex2-cli csv: RFC 4180 with CR LF, one row per decoded frame.
// Standard C++ only, so that the fuzzing builds them too.
#pragma once

#include <string>

#include "decode/decode_run.h"
#include "decode/telemetry_store.h"

namespace mrv::cli {

// The header line, CR LF included.
std::string CsvHeader();

// Appends to `out` one row per decoded frame of `result` (the store it
// filled), with `source` in the first column.
void AppendCsvRows(std::string& out, const std::string& source, const TelemetryStore& store,
                   const DecodeResult& result);

}  // namespace mrv::cli
