# A starter file that is a symlink to /dev/zero, made here so that no tool reading the
# repository follows it: it is read without end unless it is never opened.
ln -s /dev/zero Metal.txt
