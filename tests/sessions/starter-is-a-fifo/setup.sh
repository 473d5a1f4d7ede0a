mkfifo Metal.txt
