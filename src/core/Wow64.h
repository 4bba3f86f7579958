#pragma once

// Whether the system is 64-bit Windows. The installer is a 32-bit program, which runs there under
// WOW64: its own Program Files is "Program Files (x86)" and its own view of the machine's software
// keys the 32-bit one.
bool Is64BitWindows();
