// The nine forwarding functions, the same on every platform. Each binds its export once, at its
// first call (function-local statics are initialised thread-safely); an export looked up while the
// library was missing stays unbound for the rest of the run.

#include "cubeprogrammer_dynload_platform.h"
#include "cubeprogrammer_dynload_win.h"

namespace {

// Loads the library through the platform form, which retries a failed load, and casts the export
// to the wrapper's own signature, so the export must have exactly the declared parameters; null
// when either the library or the export is missing.
template <typename Fn> Fn bindExport(const char *name)
{
    void *module = cubeprogrammer_dynload::loadLib();
    if (!module)
        return nullptr;
    return reinterpret_cast<Fn>(cubeprogrammer_dynload::lookupExport(module, name));
}

// Returned by each int-returning wrapper whose export is unbound.
constexpr int failure = -1;

} // namespace

extern "C" {

// Only loads the library and binds no export, so each wrapper still does its own lookup at its
// first call.
bool cubeprogrammer_dynload_init()
{
    return cubeprogrammer_dynload::loadLib() != nullptr;
}

int getDfuDeviceList(DfuDeviceEntry **list, int productId, int vendorId)
{
    // The static is set once, at the first call; if the library was missing then, fn stays null
    // and every later call returns failure, even after a later load succeeds.
    static const auto fn = bindExport<decltype(&getDfuDeviceList)>("getDfuDeviceList");
    return fn ? fn(list, productId, vendorId) : failure;
}

void deleteInterfaceList()
{
    // Void wrappers give no sign of an unbound export; the call simply does nothing.
    static const auto fn = bindExport<decltype(&deleteInterfaceList)>("deleteInterfaceList");
    if (fn)
        fn();
}

int connectDfuBootloader(char *usbIndex)
{
    static const auto fn = bindExport<decltype(&connectDfuBootloader)>("connectDfuBootloader");
    return fn ? fn(usbIndex) : failure;
}

int massErase(char *memoryName)
{
    static const auto fn = bindExport<decltype(&massErase)>("massErase");
    return fn ? fn(memoryName) : failure;
}

void disconnect()
{
    static const auto fn = bindExport<decltype(&disconnect)>("disconnect");
    if (fn)
        fn();
}

int downloadFile(const char16_t *filePath, uint32_t address, uint32_t skipErase, uint32_t verify,
                 const char16_t *binPath)
{
    static const auto fn = bindExport<decltype(&downloadFile)>("downloadFile");
    return fn ? fn(filePath, address, skipErase, verify, binPath) : failure;
}

int execute(uint32_t address)
{
    static const auto fn = bindExport<decltype(&execute)>("execute");
    return fn ? fn(address) : failure;
}

void setLoadersPath(const char *path)
{
    static const auto fn = bindExport<decltype(&setLoadersPath)>("setLoadersPath");
    if (fn)
        fn(path);
}

// The struct goes by value, so its field order must match the order the header gives.
void setDisplayCallbacks(DisplayCallbacks callbacks)
{
    static const auto fn = bindExport<decltype(&setDisplayCallbacks)>("setDisplayCallbacks");
    if (fn)
        fn(callbacks);
}
}
