# Where each calculator misses the law's tax: one panel a calculator, one
# bar a band of whole-euro amounts, as high as the number of amounts it
# misses there, coloured by how many euros it is off at most. The panels
# share the amount axis, so that misses at the same amounts stay visible.
#
# scripts/sweep --plot sets, with -e: data (three blocks of rows
# "middle of band, amounts missed, most euros off", two blank lines apart),
# output, name (the file's name, which the SVG takes as its own title and a
# browser shows on its tab), title, first, last, width (euros a band),
# limits and zones (the first euro of each zone in the range, and its
# number), and summary1 to summary3 (each calculator's count of misses, as
# the report gives it), counts (the three counts alone) and offs (the most
# euros each is off anywhere). Each panel's summary stands inside it, over
# its own bars, and its legend offers only the colours it shows.

set terminal svg size 960,840 dynamic noenhanced name name font 'sans,13' background '#ffffff'
set output output

# The most euros off in a band: 1, 2, more.
colour(off) = off <= 1 ? 0xe6ab02 : off <= 2 ? 0xd95f02 : 0x7570b3

set multiplot layout 3,1 title title margins 0.09, 0.97, 0.07, 0.92 spacing 0, 0.09
set xrange [first:last + 1]
set format x '%.0f'
set xlabel 'amount: taxable income in whole euros' offset 0,0.5
set logscale y
set yrange [0.7:width * 6]
set ytics nomirror
set grid ytics
set style fill solid border -1
set key top right opaque box
do for [i = 1:words(limits)] {
  set arrow i from word(limits, i) + 0, graph 0 to word(limits, i) + 0, graph 1 \
    nohead dashtype 2 linecolor rgb '#888888'
  # Zones 2 and 3 begin close together: their labels take two heights.
  set label i 'zone '.word(zones, i) at word(limits, i) + 0, graph (i % 2 ? 0.62 : 0.47) offset 0.4,0 \
    textcolor rgb '#555555' front
}
set ylabel (width == 1 ? 'missed' : sprintf('amounts missed of %g', width)) offset 1,0

do for [i = 1:3] {
  summary = i == 1 ? summary1 : i == 2 ? summary2 : summary3
  set label 101 summary at graph 0.01, graph 0.9 left front font 'sans,14'
  if (word(counts, i) + 0 > 0) {
    if (word(offs, i) + 0 > 1) {
      plot data index (i - 1) using 1:2:(colour($3)) with impulses linewidth 2 \
          linecolor rgb variable notitle, \
        keyentry with boxes linecolor rgb '#e6ab02' title 'each 1 € off', \
        keyentry with boxes linecolor rgb '#d95f02' title 'some 2 € off'
    } else {
      plot data index (i - 1) using 1:2:(colour($3)) with impulses linewidth 2 \
          linecolor rgb variable notitle, \
        keyentry with boxes linecolor rgb '#e6ab02' title 'each 1 € off'
    }
  } else {
    unset key
    plot NaN notitle
    set key
  }
}
unset multiplot
