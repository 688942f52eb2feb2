// Timestamps of a program's steps, for the benchmarks that start it from
// outside: when the environment variable "BW_STEP_TIMES" names a file, each
// NoteStep appends a line "<milliseconds> <step>" to it (milliseconds on the
// performance counter, which every process of the machine shares); without
// it NoteStep does nothing but look at one flag.
#pragma once

void NoteStep(const char* step);
