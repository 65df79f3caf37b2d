# Token error rate against SNR, one panel a speed; data from bench/listen/report.py.
# gnuplot -e "datafile='plot.dat'; outfile='listening-ter.png'" plot.gp
set terminal pngcairo size 1500,560 font "sans,11"
set output outfile
set logscale y
set yrange [1e-5:60]  # room above a rate of 1 for the key
set ytics ("10^{-5}" 1e-5, "10^{-4}" 1e-4, "10^{-3}" 1e-3, "10^{-2}" 1e-2, "10^{-1}" 0.1, "1" 1)
set xrange [-18.5:10.5]
set xtics 2
set grid xtics ytics mytics
set xlabel "SNR in 3 kHz (dB)"
set key top center horizontal maxrows 2 samplen 2 width 0
set multiplot layout 1,3 title "Token error rate of the telemetry groups, with 300-500 Hz drift and 6 dB fading (a point without an error is marked at the foot)"
speeds = "12 20 30"
do for [i = 1:3] {
  set title sprintf("%s WPM", word(speeds, i))
  if (i == 1) { set ylabel "token error rate" } else { unset ylabel }
  plot datafile index (i - 1) using 1:2 with linespoints lw 2 pt 7 lc rgb "#1f5fbf" title "moruvex2", \
       ''       index (i - 1) using 1:3 with linespoints lw 2 pt 5 dt 2 lc rgb "#333333" title "ideal per element", \
       ''       index (i - 1) using 1:4 with linespoints lw 1 pt 4 dt 3 lc rgb "#777777" title "ideal per slot", \
       ''       index (i - 1) using 1:5 with linespoints lw 2 pt 9 lc rgb "#c0392b" title "multimon-ng", \
       "< printf -- '-6 0.001\\n-10 0.01\\n'" using 1:2 with points pt 3 ps 2.5 lw 2 lc rgb "#2a9d3a" title "targets", \
       datafile index (i - 1) using 1:6 with points pt 7 ps 0.8 lc rgb "#1f5fbf" notitle, \
       ''       index (i - 1) using 1:7 with points pt 5 ps 0.8 lc rgb "#333333" notitle, \
       ''       index (i - 1) using 1:8 with points pt 4 ps 0.8 lc rgb "#777777" notitle, \
       ''       index (i - 1) using 1:9 with points pt 9 ps 0.8 lc rgb "#c0392b" notitle
}
unset multiplot
