#pragma once

// The one door to the chip maker's programming library. It is loaded at run time from the folder
// "CubeProgrammer" beside the executable; each function below forwards to the library's export of
// the same name, bound at its first call. Without the library (or the export) every function
// returns its failure value (-1) or does nothing. Kept free of Qt so the Windows form compiles with
// a bare cross compiler.

#include <cstdint>

extern "C" {

// One element of the array that getDfuDeviceList hands out. Only the USB index is read: Latin-1,
// NUL padded, and without a terminating NUL when all ten bytes are used.
struct DfuDeviceEntry
{
    char usbIndex[10];
    char notRead[214];
};
static_assert(sizeof(DfuDeviceEntry) == 224, "the library's records are 224 bytes");

// What the library reports through during its own calls, passed by value in this order.
struct DisplayCallbacks
{
    void (*initProgressBar)();
    void (*logMessage)(int32_t kind, const char16_t *text);
    void (*loadBar)(int32_t done, int32_t total);
};

// True when the library is loaded (loads it if needed); a failed load is retried at the next call.
bool cubeprogrammer_dynload_init();
// The system's error code of the most recent failed load (0 when none failed yet).
uint32_t cubeprogrammer_dynload_last_error();

int getDfuDeviceList(DfuDeviceEntry **list, int productId, int vendorId);
void deleteInterfaceList();
int connectDfuBootloader(char *usbIndex);
int massErase(char *memoryName);
void disconnect();
int downloadFile(const char16_t *filePath, uint32_t address, uint32_t skipErase, uint32_t verify,
                 const char16_t *binPath);
int execute(uint32_t address);
void setLoadersPath(const char *path);
void setDisplayCallbacks(DisplayCallbacks callbacks);
}
