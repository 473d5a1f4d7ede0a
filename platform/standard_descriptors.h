#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that the program was started without, so
// that no file it opens later can take one of their numbers and receive console output.
void openMissingStandardDescriptors();

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) says that text is UTF-8, as a terminal set
// up for it then reads it; where it does not, a terminal may take bytes 0x80 to 0x9F as
// controls. The program's own locale stays "C".
bool localeIsUtf8();

// Where standard input is a terminal and this process's group is in its foreground, discards
// what the terminal holds that nobody has read yet: lines typed or pasted ahead, and a line
// half typed. Called as the program ends, so that none of it is read by the shell next, as
// commands. A process in the background leaves the terminal's input alone (it is the
// foreground's), and a flush that fails changes nothing. SIGTTOU is ignored around the call.
void discardUnreadTerminalInput();
