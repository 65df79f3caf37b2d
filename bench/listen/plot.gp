# Token error rate against SNR, one panel a speed; data from bench/listen/report.py.
# gnuplot -e "datafile='plot.dat'; outfile='listening-ter.png'" plot.gp
set terminal pngcairo size 1500,520 font "sans,11"
set output outfile
set logscale y
set yrange [1e-5:1.5]
set xrange [-18.5:10.5]
set xtics 2
set grid xtics ytics mytics
set format y "10^{%T}"
set xlabel "SNR in 3 kHz (dB)"
set key bottom right
set multiplot layout 1,3 title "Token error rate of the telemetry groups, with 300-500 Hz drift and 6 dB fading (points without an error are not drawn)"
speeds = "12 20 30"
do for [i = 1:3] {
  set title sprintf("%s WPM", word(speeds, i))
  if (i == 1) { set ylabel "token error rate" } else { unset ylabel }
  plot datafile index (i - 1) using 1:2 with linespoints lw 2 pt 7 lc rgb "#1f5fbf" title "moruvex2", \
       ''       index (i - 1) using 1:3 with linespoints lw 2 pt 5 dt 2 lc rgb "#333333" title "ideal, per element", \
       ''       index (i - 1) using 1:4 with linespoints lw 1 pt 4 dt 3 lc rgb "#777777" title "ideal, per slot", \
       ''       index (i - 1) using 1:5 with linespoints lw 2 pt 9 lc rgb "#c0392b" title "multimon-ng MORSE\\_CW", \
       "< printf -- '-6 0.001\\n-10 0.01\\n'" using 1:2 with points pt 3 ps 2.5 lw 2 lc rgb "#2a9d3a" title "targets"
}
unset multiplot
