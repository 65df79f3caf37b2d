// The example frames of the help window and the report block of the first.
#pragma once

#include <string>

namespace mrv::test {

// "HI HI" and 23 two-digit hex bytes, each after a single space: 5 + 23 * 3 = 74 characters. The
// line end is left off, so that the string also serves where a bare line is wanted;
// kThreeSampleLines adds CR LF itself and comes to 3 * (74 + 2) = 228 bytes. kSampleBlock1 holds
// the values reported for exactly these bytes, so a change to one needs the matching change to the
// other.
inline const std::string kSampleLine1 =
    "HI HI A6 07 81 77 00 9C FD CD 0C 42 79 5D 7B 47 91 8E 9C 69 C5 C3 C4 C4 BF";
// Must stay defined above kThreeSampleLines, which copies its text when it is initialised.
inline const std::string kSampleLine2 =
    "HI HI AE C7 88 55 00 15 28 A1 09 01 6F 4B 72 61 96 93 B0 80 95 8D 91 96 8F";
// Differs from kSampleLine2 in four bytes only: the 11th to 13th (6F 4B 72 there, 3E 51 7A here)
// and the 21st (91 there, 90 here). An edit that made the two equal would leave kThreeSampleLines
// with a repeated frame.
inline const std::string kSampleLine3 =
    "HI HI AE C7 88 55 00 15 28 A1 09 01 3E 51 7A 61 96 93 B0 80 95 8D 90 96 8F";
// A telemetry file of the three lines, CR LF after each.
inline const std::string kThreeSampleLines = kSampleLine1 + "\r\n" + kSampleLine2 + "\r\n" + kSampleLine3 + "\r\n";

// The report block of kSampleLine1, as frame 1.
inline const std::string kSampleBlock1 =
      "-----------\r\n"
      " データ 1\r\n"
      "-----------\r\n"
      "\u3000メインリレー\u3000\u3000\u3000ON    :  ＤＣＭ\u3000\u3000\u3000\u3000\u3000\u3000ON\r\n"
      "\u3000ＳＲＡＭ\u3000\u3000\u3000\u3000\u3000ON    :  パケット\u3000\u3000\u3000\u3000\u3000OFF\r\n"
      "\u3000ＪＴＡ\u3000\u3000\u3000\u3000\u3000\u3000ON    :  ＪＴＤ\u3000\u3000\u3000\u3000\u3000\u3000OFF\r\n"
      "\u3000地磁気センサー\u3000\u3000ON    :  \r\n"
      "\u3000太陽センサー\u3000\u3000\u3000ON    :  ＵＶＣ\u3000\u3000\u3000\u3000\u3000\u3000ON\r\n"
      "\u3000ＵＶＣレベル\u3000\u3000\u30002     :  ＰＣＵモード\u3000\u3000\u3000AUTO\r\n"
      "\u3000ＰＣＵレベル\u3000\u3000\u30001     :  バッテリモード\u3000\u3000FULL\r\n"
      "\u3000バッテリロジック\u3000FULL  :  \r\n"
      "\u3000デジトーカモード\u3000OFF   :  ＵＶＣ ACT/PAS\u3000\u3000PAS\r\n"
      "\u3000ＣＰＵ RUN/RESET\u3000RUN   :  \r\n"
      "\u3000スピン周期\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000 16307.0 [msec]\r\n"
      "\u3000太陽角(サンアングル)\u3000\u3000\u3000   140.5 [deg]\r\n"
      "\u3000地磁気センサーＺ軸\u3000\u3000\u3000\u3000 59313.7 [nT]\r\n"
      "\u3000地磁気センサーＸ軸\u3000\u3000\u3000\u3000 45588.2 [nT]\r\n"
      "\u3000太陽電池発生電流\u3000\u3000\u3000\u3000\u3000  1205.9 [mA]\r\n"
      "\u3000バッテリ充放電電流\u3000\u3000\u3000\u3000  -608.4 [mA]\r\n"
      "\u3000バッテリ端子電圧\u3000\u3000\u3000\u3000\u3000    15.6 [V]\r\n"
      "\u3000バッテリ中間端子電圧\u3000\u3000\u3000     6.8 [V]\r\n"
      "\u3000バス電圧\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000    15.3 [V]\r\n"
      "\u3000アナログ送信電力\u3000\u3000\u3000\u3000\u3000   584.4 [mW]\r\n"
      "\u3000構体温度１\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000     5.4 [C]\r\n"
      "\u3000構体温度２\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000     6.1 [C]\r\n"
      "\u3000構体温度３\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000     5.8 [C]\r\n"
      "\u3000構体温度４\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000     5.8 [C]\r\n"
      "\u3000バッテリセル温度\u3000\u3000\u3000\u3000\u3000     7.7 [C]\r\n"
      "\r\n";

}  // namespace mrv::test
