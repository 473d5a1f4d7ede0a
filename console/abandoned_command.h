#pragma once

// What happens when a command is abandoned, in one place: memory runs out (std::bad_alloc),
// or a Ctrl-C at a terminal asks for it (Interrupted, console/console.h). These two are the
// only exceptions the program's own code lets travel. Output and input errors are results,
// never exceptions.
//
// Thrown:
// - std::bad_alloc from an allocation, or from reading a line too long to hold
//   (text/line_reader.h drops such a line and then throws, so the next read starts at the next
//   line). The model's operations (model/playlist.h), the lookups kept beside the collection
//   (console/collection_lookups.h) and the export (files/exporter.h) each change nothing
//   when they throw: all or nothing. The export closes and removes its temporary file, or
//   writes the old content back, on the way out.
// - Interrupted from the console's reads once a Ctrl-C has come (console/console.cpp,
//   promptForLine), in place of the line; what was typed ahead is dropped.
//
// Caught, and what each catch guarantees:
// - around each menu command (console/menu.cpp): the command is abandoned. After bad_alloc the
//   catalogue is as it was before it, its outcome line is reportOutOfMemory's and the menu
//   comes back; after Interrupted, a line break and the menu (every command reads all it asks
//   for before it changes anything, so the catalogue is as before it, or as after it);
// - at the menu prompt and at the exit question (console/menu.cpp): the same message or line
//   break, and the menu again;
// - at a command's first question when it is a choice, as a playlist's question is
//   (console/console.cpp, promptForAnswers): bad_alloc gives the message and the question
//   again;
// - a command's other answers are all read before it gives up (console/console.h,
//   promptForAnswers: a line too long to hold is an empty answer and `dropped`), so that the
//   next answer comes from the right line; option 8 then throws bad_alloc itself;
// - while the starter file is read (files/starter_loader.cpp): the songs read so far stay, and
//   the message follows the loading line;
// - in main, around everything: when not even the menu can be reached, the message is
//   written (the console's buffers are static, so writing needs no memory) and the program
//   ends with status 0. Before that, main makes sure that the allocator has any room at all:
//   without it the runtime's own reserve for thrown exceptions is missing too, and the first
//   bad_alloc would end the process; it writes the message without one and ends.
//
// The Ctrl-C flag (platform/signals.h: set by the SIGINT handler at a terminal) is read by:
// - console/console.cpp, promptForLine: takes it, drops what was typed ahead, throws Interrupted;
// - console/export_command.cpp: takes it after an export it stopped, so the message shows;
// - platform/descriptor_sink.cpp, drain: output is dropped until it is taken, so a table
//   being printed stops where it is;
// - platform/signals.cpp, waitUntilReady and pauseUnlessSignalled: a wait ends at once;
// - files/running_process.cpp, the export's stop request, which files/retrying_file_system.cpp
//   heeds before it makes a call cut short again: the export fails and puts things back.

// Writes "Error: Not enough memory." and ends the line.
void reportOutOfMemory();
