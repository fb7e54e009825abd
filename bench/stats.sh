# The figures every benchmark prints, sourced by bench/run-*.sh. Numbers are
# read and written with a decimal point whatever the locale (LC_ALL=C).

# stats FILE [COLUMN]: "min median max" of a column of numbers (the first by
# default); the median of an even count is the mean of the middle two.
stats() {
  LC_ALL=C awk -v c="${2:-1}" '{ print $c }' "$1" | LC_ALL=C sort -g | LC_ALL=C awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s %s", v[1], m, v[NR] }'
}

# seconds FILE [COLUMN]: the same as "min 1.23 s  median 1.45 s  max 1.67 s"
seconds() {
  stats "$@" | LC_ALL=C awk '{ printf "min %.2f s  median %.2f s  max %.2f s", $1, $2, $3 }'
}
