#pragma once

// Control exports of the stand-in programming library, beside its library-shaped exports. Tests
// reach them through StandinControl (standincontrol.h), which finds the copy of the library that
// the program under test loaded.
//
// Device presence: the devices set with standin_set_devices, plus, when the environment variable
// KESTIL_STANDIN_STATE_FILE names a file holding a line "dfu=<index>", a device with that index.
// After a successful execute the stand-in rewrites that file: the "dfu=" line goes and a line
// "executed=<address in hex>" is added, as a board leaves DFU mode to run its new firmware.

#include <cstdint>

extern "C" {

// Back to the initial state: no devices, flash holding old contents, no failures, no script,
// empty call log. Display callbacks and the loaders path are kept.
void standin_reset();
// Comma-separated USB index texts of the present DFU devices, in list order ("" for none).
void standin_set_devices(const char *indices);
// The `nth` call from now (1-based) of the named export returns `code`; nth 0 fails every call.
// For "connectDfuBootloader", standin_fail_first(name, n, code) fails the next n calls.
void standin_fail_call(const char *name, int nth, int code);
void standin_fail_first(const char *name, int count, int code);
// The next call of the named export waits, inside the library, until standin_release.
void standin_block_call(const char *name);
void standin_release();
// Whether some call is waiting in standin_block_call's gate.
int standin_is_blocked();
// What each downloadFile reports: steps run in order, each after a delay (ms). An empty script
// means the default progress (odd units, no delay).
void standin_script_clear();
void standin_script_progress(int delayMs, int done, int total);
void standin_script_log(int delayMs, const char *text);
// A step that waits, inside downloadFile, until standin_release.
void standin_script_wait();
// Reading the simulated flash (0x08000000, 1 MiB): copies `size` bytes into out; false outside.
int standin_read_flash(uint32_t address, uint8_t *out, uint32_t size);
uint8_t standin_old_content();
// Last execute's address (0 when none ran), the index text of the last connect attempt.
uint32_t standin_executed_address();
int standin_last_connect_index(char *out, int size);
// Number of lists handed out and not yet freed by deleteInterfaceList.
int standin_open_lists();
// Paths passed to downloadFile, newline separated; returns the length needed.
int standin_downloaded_paths(char *out, int size);
// The call log, one line per call: "<export> <thread tag>"; returns the length needed.
int standin_call_log(char *out, int size);
// The tag that the call log gives the calling thread.
uint64_t standin_thread_tag();
// The loaders path last given to setLoadersPath.
int standin_loaders_path(char *out, int size);
}
