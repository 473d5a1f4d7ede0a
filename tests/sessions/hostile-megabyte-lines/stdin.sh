# One-megabyte lines at the find, add and export prompts, at the menu, and as a playlist title.
mb() { head -c 1048576 /dev/zero | tr '\0' "$1"; }
printf '4\n'; mb L; printf '\n'
printf '8\n0\n'; mb T; printf '\n'; mb A; printf '\n0 0 '; mb 9; printf '\n'
printf '8\n0\nShort\nBand\n0 0 '; mb 0; printf '7\n'
printf '9\n'; mb F; printf '\n'
mb 5; printf '\n'
printf '1\n0\n'
printf '7\n'; mb P; printf '\n'
printf '0\n'
