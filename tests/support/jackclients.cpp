/*
 * Wraps libjack's client open and close. The executable's own definitions forward each call to
 * libjack's and keep a process-wide count of clients that opened successfully and are not yet
 * closed, which openCount reads.
 */
#include "jackclients.h"

#include <jack/jack.h>

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>

namespace {
std::atomic<int> openClients{0};

using OpenFunction = jack_client_t *(*)(const char *, jack_options_t, jack_status_t *, ...);
using CloseFunction = int (*)(jack_client_t *);

// RTLD_NEXT finds the next definition after this object, libjack's own, not these wrappers.
template <typename Function> Function libjack(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

int JackClients::openCount()
{
    return openClients.load();
}

extern "C" jack_client_t *jack_client_open(const char *clientName, jack_options_t options,
                                           jack_status_t *status, ...)
{
    static const OpenFunction open = libjack<OpenFunction>("jack_client_open");
    // The only optional argument the project passes is the server name.
    const char *serverName = nullptr;
    // A variadic call cannot be forwarded as it is, so the server name is read out and passed on
    // explicitly.
    if (options & JackServerName) {
        va_list arguments;
        va_start(arguments, status);
        serverName = va_arg(arguments, const char *);
        va_end(arguments);
    }
    jack_client_t *client = serverName ? open(clientName, options, status, serverName)
                                       : open(clientName, options, status);
    if (client)
        ++openClients;
    return client;
}

extern "C" int jack_client_close(jack_client_t *client)
{
    static const CloseFunction close = libjack<CloseFunction>("jack_client_close");
    // libjack releases the client whatever the result.
    if (client)
        --openClients;
    return close(client);
}
