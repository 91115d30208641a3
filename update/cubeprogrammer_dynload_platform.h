#pragma once

// What the shared wrappers need of the platform form of the binding (one of
// cubeprogrammer_dynload_win.cpp and cubeprogrammer_dynload_linux.cpp is built).

namespace cubeprogrammer_dynload {

// The loaded library, loading it on the first call and after every failed one; null when it
// cannot be loaded.
void *loadLib();
// The library's export of that name, or null.
void *lookupExport(void *module, const char *name);

} // namespace cubeprogrammer_dynload
