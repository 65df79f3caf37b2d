# Wrong-group rate against SNR on the plain family; data from families_report.py.
# gnuplot -e "datafile='plot.dat'; outfile='listening-families.png'" families_plot.gp
set terminal pngcairo size 900,640 font "sans,11"
set output outfile
set logscale y
set yrange [1e-5:3]
set ytics ("10^{-5}" 1e-5, "10^{-4}" 1e-4, "10^{-3}" 1e-3, "10^{-2}" 1e-2, "10^{-1}" 0.1, "1" 1)
set xrange [-16.5:10.5]
set xtics 2
set grid xtics ytics mytics
set xlabel "SNR in 3 kHz (dB)"
set ylabel "wrong groups (wrong, undecided or missing)"
set key below horizontal maxrows 2 samplen 2 width 0
set title "plain family of the independent generator: frames back to back, drift, fading\n(a point without an error is marked at the foot)"
plot datafile using 1:2 with linespoints lw 2 pt 7 lc rgb "#1f5fbf" title "moruvex2, tuning seeds", \
     ''       using 1:3 with linespoints lw 2 pt 6 dt 2 lc rgb "#1f5fbf" title "moruvex2, held-out seeds", \
     ''       using 1:4 with linespoints lw 2 pt 5 dt 3 lc rgb "#333333" title "ideal (held-out)", \
     ''       using 1:5 with linespoints lw 2 pt 9 lc rgb "#c0392b" title "multimon-ng (held-out)", \
     "< printf -- '0 0.0001\\n-6 0.0001\\n-10 0.01\\n-12 0.03\\n'" using 1:2 with points pt 3 ps 2.5 lw 2 lc rgb "#2a9d3a" title "targets (0 at 0 and -6 dB)", \
     datafile using 1:6 with points pt 7 ps 0.8 lc rgb "#1f5fbf" notitle, \
     ''       using 1:7 with points pt 6 ps 0.8 lc rgb "#1f5fbf" notitle, \
     ''       using 1:8 with points pt 5 ps 0.8 lc rgb "#333333" notitle, \
     ''       using 1:9 with points pt 9 ps 0.8 lc rgb "#c0392b" notitle
