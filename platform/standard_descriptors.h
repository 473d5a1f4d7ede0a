#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that the program was started without, so
// that no file it opens later can take one of their numbers and receive console output.
void openMissingStandardDescriptors();

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) says that text is UTF-8, as a terminal set
// up for it then reads it; where it does not, a terminal may take bytes 0x80 to 0x9F as
// controls. The program's own locale stays "C".
bool localeIsUtf8();
