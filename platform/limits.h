// The program's shared facts: the limits of the data and of the dialogue, the key codes, the table
// of ends (exit codes), the places of run-time errors and the messages that tests know too.
// Constants only: nothing here can fail. tests/e2e_harness.py reads them (tests/limits_header.py).
#pragma once

#include <cstddef>

// Limits.
constexpr int MAX_NODES = 101;             // nodes of the input data file, indices 0..100
constexpr size_t MAX_NAME_LENGTH = 255;    // characters of a name as the dialogue takes it
constexpr size_t USED_NAME_LENGTH = 79;    // what of a typed name reaches the file system
constexpr size_t LINE_CAPACITY = 126;      // characters the line editor stores

// Key and character codes.
constexpr unsigned char KEY_CTRL_C = 3;
constexpr unsigned char KEY_BELL = 7;
constexpr unsigned char KEY_BACKSPACE = 8;
constexpr unsigned char KEY_LINE_FEED = 10;
constexpr unsigned char KEY_ENTER = 13;
constexpr unsigned char KEY_CTRL_Z = 26;   // also the end of the readable data of a text file
constexpr unsigned char KEY_ESCAPE = 27;

// The table of ends: how a run ends and the exit code it gives.
constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_GRAPHICS_FAILURE = 1;   // the graphics line at the console's cursor
constexpr int EXIT_TOO_MANY_NODES = 8;     // the message at the console's cursor
constexpr int EXIT_USAGE = 64;             // a usage error of the command line
constexpr int EXIT_DATA_REFUSED = 65;      // data the program refuses before it opens anything
constexpr int EXIT_DISPLAY_LOST = 69;      // the display (Windows: the window) lost during the plot
constexpr int EXIT_UNEXPECTED = 70;        // an unexpected exception
constexpr int EXIT_PICTURE_REFUSED = 73;   // a picture refused or not writable
// + SIGHUP, SIGQUIT, SIGPIPE, SIGTERM: 129, 131, 141, 143; and the signals with no meaning of their
// own for the run, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF: 138, 140, 142, 152, 154,
// 155. A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) ends the process by its signal, the
// terminal given back.
constexpr int EXIT_SIGNAL_BASE = 128;
constexpr int EXIT_CONSOLE_CLOSED = 254;   // Windows only: the console's window closed under the run
constexpr int EXIT_BREAK = 255;            // Ctrl-Break or SIGINT: "^C" at the console's cursor

// Run-time errors: the exit code is the error number. Another errno of an open, read or close
// (6 for a Unix socket as the input) passes through as its own number.
constexpr int RUNTIME_FILE_NOT_FOUND = 2;
constexpr int RUNTIME_PATH_NOT_FOUND = 3;
constexpr int RUNTIME_TOO_MANY_OPEN_FILES = 4;
constexpr int RUNTIME_ACCESS_DENIED = 5;
constexpr int RUNTIME_DISK_READ = 100;
constexpr int RUNTIME_DISK_WRITE = 101;
constexpr int RUNTIME_INVALID_NUMERIC_FORMAT = 106;
constexpr int RUNTIME_DIVISION_BY_ZERO = 200;
constexpr int RUNTIME_FLOATING_OVERFLOW = 205;
constexpr int RUNTIME_INVALID_FLOATING_OPERATION = 207;

// Places of run-time errors, shown as SSSS:OOOO: the segment is the layer, the offset the operation.
constexpr unsigned PLACE_NONE = 0x0000'0000;
constexpr unsigned PLACE_OPEN_INPUT = 0x0001'0010;
constexpr unsigned PLACE_CREATE_RESULTS = 0x0001'0014;
constexpr unsigned PLACE_END_OF_FILE = 0x0001'0018;
constexpr unsigned PLACE_READ_NODE = 0x0001'001C;
constexpr unsigned PLACE_CLOSE_INPUT = 0x0001'0020;
constexpr unsigned PLACE_WRITE_LINE = 0x0001'0030;
constexpr unsigned PLACE_FLUSH_RESULTS = 0x0001'0040;
constexpr unsigned PLACE_CLOSE_RESULTS = 0x0001'0044;
constexpr unsigned PLACE_STORE = 0x0002'0010;
constexpr unsigned PLACE_DIVISION = 0x0002'0020;

// Messages (UTF-8 in the source; the console's texts are shown in code page 866). The lines for
// standard error stand without the program's name, which is put before each where it is written.
inline constexpr char PROGRAM_NAME[] = "natspline";
inline constexpr char GRAPHICS_FAILURE_LINE[] = "BGI Error: Graphics not initialized (use InitGraph)";
inline constexpr char TOO_MANY_NODES_LINE[] =
    "Слишком много узлов: в файле исходных данных их больше 101. Расчет прерван.";
inline constexpr char NO_PLOT_LINE[] = "Меньше двух узлов: график не строится.";
inline constexpr char DISPLAY_LOST_LINE[] =
    "the display was lost during the plot; the results file is complete";
inline constexpr char UNEXPECTED_LINE_PREFIX[] = "unexpected failure: ";
