/*
 * Opens a recording with libsndfile and turns the date in its metadata into UTC seconds, along
 * with a label naming the field it came from. The bext chunk is tried first, then libsndfile's
 * date string; a field that is absent or does not parse leaves the turn to the next. The two C
 * functions at the end are the module's entry points, one for its version and one for the reading
 * itself.
 */
#include "archive/recording_time.h"

#include <sndfile.h>

#include <cstring>
#include <memory>

#include "archive/pass_time.h"

namespace mrv::archive {

namespace {

struct CloseFile {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

std::optional<std::int64_t> ParseMetadataTime(std::string_view text) {
  // Writers differ in the separators of the date (- : / .) and between the
  // date and the time (T, a blank, "_"); bring them to one form.
  std::string t(text.substr(0, text.find_last_not_of(" \t\r\n\0", std::string_view::npos, 5) + 1));
  // Sixteen characters are the shortest date with a time, as in "2023-01-15 09:30"; the check also
  // keeps the indexes 4, 7 and 10 used below within the text.
  if (t.size() < 16) return std::nullopt;
  for (int i : {4, 7}) {
    if (t[static_cast<std::size_t>(i)] == ':' || t[static_cast<std::size_t>(i)] == '/' || t[static_cast<std::size_t>(i)] == '.' || t[static_cast<std::size_t>(i)] == '_') t[static_cast<std::size_t>(i)] = '-';
  }
  if (t[10] == '_') t[10] = 'T';
  return ParseTime(t);
}

std::optional<PassTime> RecordingTime(const std::string& path) {
  SF_INFO info{};
  const std::unique_ptr<SNDFILE, CloseFile> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) return std::nullopt;
  SF_BROADCAST_INFO bext{};
  if (sf_command(file.get(), SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE) {
    // The bext fields have a fixed size and a full one has no terminating null, so the length is
    // bounded by the field.
    const std::string date(bext.origination_date, strnlen(bext.origination_date, sizeof bext.origination_date));
    const std::string time(bext.origination_time, strnlen(bext.origination_time, sizeof bext.origination_time));
    if (const auto t = ParseMetadataTime(date + " " + time)) {
      return PassTime{*t, "BWF bext origination date and time (taken as UTC)"};
    }
  }
  if (const char* date = sf_get_string(file.get(), SF_STR_DATE)) {
    if (const auto t = ParseMetadataTime(date)) {
      const int major = info.format & SF_FORMAT_TYPEMASK;
      const bool vorbis = major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG;
      return PassTime{*t, vorbis ? "Vorbis comment DATE" : "RIFF INFO ICRD"};
    }
  }
  return std::nullopt;
}

}  // namespace mrv::archive

extern "C" __attribute__((visibility("default"))) int mrv_recording_time_version() {
  return mrv::archive::kRecordingTimeModuleVersion;
}

extern "C" __attribute__((visibility("default"))) bool mrv_recording_time(const std::string& path,
                                                                         mrv::archive::PassTime& time) {
  const std::optional<mrv::archive::PassTime> found = mrv::archive::RecordingTime(path);
  // `time` keeps the caller's value when nothing was found.
  if (found) time = *found;
  return found.has_value();
}

static_assert(std::is_same_v<decltype(&mrv_recording_time), mrv::archive::RecordingTimeEntry>);
