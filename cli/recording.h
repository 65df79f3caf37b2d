// Recordings of the beacon as moruvex2-cli reads them: listened to with a
// progress bar on standard error while it works (when standard error is a
// terminal), then one summary line there.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "audio/listen.h"
#include "decode/decode_run.h"
#include "decode/telemetry_store.h"

namespace mrv::cli {

// The first bytes looked at to tell a recording from a telemetry file: as
// many as the decoding's own first read, so that a telemetry file is read in
// the same pieces whether it was looked at first or not.
inline constexpr std::size_t kRecordingHeadBytes = 4096;

// The summary line of a listening (no line end): frames, undecided
// characters, tone at the start and the end, speed, estimated SNR.
std::string ListenSummaryLine(const std::string& name, const audio::ListenSummary& summary);

// The message for a recording in which no frame was heard (no line end).
std::string NoFramesMessage(const std::string& name);

// Listens to the recording `name`, opened as `fd`, whose first bytes `head`
// have already been read from it (empty when none were). A descriptor that
// can seek is listened to from its start; one that cannot (a pipe) is copied
// with `head` in front to a temporary file first, so memory stays bounded.
// Prints the progress bar, a warning line for what is odd about a recording
// read all the same (it ends early, it is still being written) and, when
// frames were heard, the summary line on `err`; the caller reports an
// unreadable recording (a read error anywhere) and one without frames.
audio::ListenResult ListenForCli(const std::string& name, int fd, std::string_view head, std::ostream& err);

}  // namespace mrv::cli

namespace mrv::cli {

// Decodes the frames heard in the recording `name` (opened as `fd`, `head`
// already read) exactly as a telemetry file of those lines is decoded. An
// unreadable recording gets its name and the reason on `err`, one without
// frames the message that none were found and the refusal; both return
// false.
bool DecodeRecordingForCli(TelemetryStore& store, const std::string& name, int fd, std::string_view head,
                           std::ostream& err, DecodeResult& result);

}  // namespace mrv::cli
