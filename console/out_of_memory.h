#pragma once

// What happens when memory runs out, in one place.
//
// Thrown: std::bad_alloc is the only exception the program's own code lets travel, and only
// from an allocation or from reading a line too long to hold (text/line_reader.h drops such a
// line and then throws, so the next read starts at the next line). The model's operations
// (model/playlist.h), the lookups kept beside the collection (console/collection_lookups.h)
// and the export (files/export_writer.h) each change nothing when they throw: all or nothing.
// The export closes and removes its temporary file, or writes the old content back, on the way
// out. Nothing else is ever thrown: output and input errors are results, never exceptions.
//
// Caught, and what each catch guarantees:
// - around each menu command (console/menu.cpp): the command is abandoned, the catalogue is as
//   it was before it, its outcome line is reportOutOfMemory's and the menu comes back;
// - at the menu prompt (console/menu.cpp): the same message, and the menu again;
// - at a playlist prompt (console/playlist_selection.cpp): the same message, and the question
//   again;
// - option 8 reads all three of its lines before it gives up (console/console.h,
//   promptReadingOn), so that the next answer comes from the right line;
// - while the starter file is read (files/starter_loader.cpp): the songs read so far stay, and
//   the message follows the loading line;
// - in main, around everything: when not even the menu can be reached, the message is
//   written (the console's buffers are static, so writing needs no memory) and the program
//   ends with status 0. Before that, main makes sure that the allocator has any room at all:
//   without it the runtime's own reserve for thrown exceptions is missing too, and the first
//   bad_alloc would end the process; it writes the message without one and ends.

// Ctrl-C at a terminal follows the same roads: the console's reads throw Interrupted
// (console/console.h) after one, output is dropped until then (platform/descriptor_sink.h), and
// the export fails and puts things back (files/export_writer.h). Caught around each menu command
// (a line break, and the menu: every command reads all it asks for before it changes
// anything) and at the menu prompt (a line break, and the menu again).

// Writes "Error: Not enough memory." and ends the line.
void reportOutOfMemory();
