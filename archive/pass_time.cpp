/*
 * Converts between civil dates and UTC seconds, and finds a time in typed text, in a file name or
 * in the file's modification time. Text is first matched by a regular expression, whose digit
 * groups go to UtcSeconds or LocalSeconds; both refuse impossible dates through ValidCivil. UTC
 * dates are computed by integer arithmetic on 400-year eras, and FormatUtc reverses that
 * arithmetic. Local times depend on the machine's time zone through mktime.
 */
#include "archive/pass_time.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <regex>

namespace mrv::archive {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day comes last; January and February belong to
  // the year before. 2023-01-15 is thus in year 2022.
  y -= m <= 2;
  // Rounds down for negative years too: -1 falls in era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year from 1 March: for 15 January the shifted month is 10, giving 306 + 15 - 1 =
  // 320.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 2023-01-15:
  // 5 * 146097 + 8355 - 719468 = 19372.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool ValidCivil(int year, int month, int day, int hour, int minute, int second) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table allows 29 days in February, so that day needs the leap year test: 2024-02-29 passes,
  // 2023-02-29 does not.
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
  // Second 60 is allowed for a leap second; UtcSeconds counts it as the first second of the next
  // minute.
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 61;
}

// Takes only digit groups matched by the patterns, at most four digits long, so std::stoi neither
// fails nor overflows.
int Number(const std::string& digits) { return std::stoi(digits); }

// A file-name pattern: the groups of year, month, day, hour, minute, second.
struct NamePattern {
  const char* name;  // for the origin text
  std::regex pattern;
  int year, month, day, hour, minute, second;
  bool utc;
};

const std::vector<NamePattern>& NamePatterns() {
  using std::regex;
  // Order matters: the last pattern also fits gqrx and SatNOGS names and would read their UTC
  // times as local, so it must stay behind them.
  static const std::vector<NamePattern> patterns = {
      // SDR# and HDSDR: SDRSharp_20230115_093012Z_145950000Hz_AF.wav, HDSDR_20230115_093012Z_145950kHz_AF.wav
      {"SDR#/HDSDR name, UTC", regex(R"((\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2})Z)"), 1, 2, 3, 4, 5, 6, true},
      // SatNOGS observations: satnogs_1234567_2023-01-15T09-30-12.ogg
      {"SatNOGS name, UTC", regex(R"(satnogs_\d+_(\d{4})-(\d{2})-(\d{2})T(\d{2})-(\d{2})-(\d{2}))"), 1, 2, 3, 4, 5, 6,
       true},
      // SDR++: audio_145950000Hz_09-30-12_15-01-2023.wav (local time of day, then day-month-year)
      {"SDR++ name, local time", regex(R"(_(\d{2})-(\d{2})-(\d{2})_(\d{2})-(\d{2})-(\d{4}))"), 6, 5, 4, 1, 2, 3,
       false},
      // gqrx: gqrx_20230115_093012_145950000.wav
      {"gqrx name, UTC", regex(R"(gqrx_(\d{4})(\d{2})(\d{2})_(\d{2})(\d{2})(\d{2}))"), 1, 2, 3, 4, 5, 6, true},
      // ISO 8601 in a name with the zone: 2023-01-15T09:30:12Z, 20230115T093012Z
      {"ISO 8601 name, UTC", regex(R"((\d{4})-?(\d{2})-?(\d{2})T(\d{2})[-:]?(\d{2})[-:]?(\d{2})Z)"), 1, 2, 3, 4, 5, 6,
       true},
      // The same without a zone, and a date and time joined by "_": local time.
      {"date and time in the name, local time", regex(R"((\d{4})-?(\d{2})-?(\d{2})[T_ ](\d{2})[-:]?(\d{2})[-:]?(\d{2}))"),
       1, 2, 3, 4, 5, 6, false},
  };
  return patterns;
}

}  // namespace

std::optional<std::int64_t> UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  if (!ValidCivil(year, month, day, hour, minute, second)) return std::nullopt;
  // 2023-01-15 09:30:12 gives 19372 * 86400 + 34212 = 1673775012. The day count is 64-bit, which
  // keeps the product from overflowing.
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
         minute * 60 + second;
}

std::optional<std::int64_t> LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  // Checked before mktime, which would turn 31 April into 1 May instead of refusing it.
  if (!ValidCivil(year, month, day, hour, minute, second)) return std::nullopt;
  std::tm civil{};
  civil.tm_year = year - 1900;
  civil.tm_mon = month - 1;
  civil.tm_mday = day;
  civil.tm_hour = hour;
  civil.tm_min = minute;
  civil.tm_sec = second;
  civil.tm_isdst = -1;  // the zone's rule for that day
  const std::time_t t = std::mktime(&civil);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

std::string FormatUtc(std::int64_t utcSeconds) {
  std::int64_t days = utcSeconds / 86400, rest = utcSeconds % 86400;
  // Division rounds toward zero, so a time before 1970 borrows a day: -1 becomes day -1 and second
  // 86399, that is 1969-12-31 23:59:59.
  if (rest < 0) rest += 86400, --days;
  // The civil date of a day count (the inverse of DaysFromCivil).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365: day 8355 of the era gives (8355 - 5) / 365 =
  // 22, the year that began in March 2022.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Months 10 and 11 counted from March are January and February, which belong to the next civil
  // year; hence the 1 added below.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02d:%02d:%02dZ", static_cast<long long>(y), m, d,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return text;
}

std::optional<std::int64_t> ParseTime(std::string_view text, bool endOfDay) {
  static const std::regex pattern(
      R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?(Z|[+-]\d{2}:?\d{2})?)");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, pattern)) return std::nullopt;
  const bool dateOnly = !m[4].matched;
  const int hour = dateOnly ? (endOfDay ? 23 : 0) : Number(m[4].str());
  const int minute = dateOnly ? (endOfDay ? 59 : 0) : Number(m[5].str());
  // With a time given, missing seconds are 0 even with `endOfDay`: "09:30" means 09:30:00.
  const int second = m[6].matched ? Number(m[6].str()) : (dateOnly && endOfDay ? 59 : 0);
  std::optional<std::int64_t> t = UtcSeconds(Number(m[1].str()), Number(m[2].str()), Number(m[3].str()), hour, minute, second);
  if (!t) return std::nullopt;
  if (m[7].matched && m[7].str() != "Z") {
    std::string zone = m[7].str();
    // The clock was read as UTC above, so an offset east of it is subtracted: 09:30 at +09:00
    // becomes 00:30 UTC.
    const int sign = zone[0] == '-' ? -1 : 1;
    // Without the colon, "+09:00" and "+0900" have their digits in the same places.
    zone.erase(std::remove(zone.begin(), zone.end(), ':'), zone.end());
    const int hours = Number(zone.substr(1, 2)), minutes = Number(zone.substr(3, 2));
    if (hours > 14 || minutes > 59) return std::nullopt;
    *t -= sign * (hours * 3600 + minutes * 60);
  }
  return t;
}

std::optional<PassTime> TimeFromFileName(std::string_view fileName) {
  const std::string name(fileName);
  for (const NamePattern& p : NamePatterns()) {
    std::smatch m;
    if (!std::regex_search(name, m, p.pattern)) continue;
    const int y = Number(m[p.year].str()), mo = Number(m[p.month].str()), d = Number(m[p.day].str());
    const int h = Number(m[p.hour].str()), mi = Number(m[p.minute].str()), s = Number(m[p.second].str());
    const std::optional<std::int64_t> t = p.utc ? UtcSeconds(y, mo, d, h, mi, s) : LocalSeconds(y, mo, d, h, mi, s);
    // Digits that fit a pattern but make no valid date, such as month 13, do not end the search;
    // the next pattern is tried.
    if (t) return PassTime{*t, p.name};
  }
  return std::nullopt;
}

std::optional<PassTime> ModificationTime(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return PassTime{static_cast<std::int64_t>(info.st_mtime), "modification time of the file"};
}

}  // namespace mrv::archive
