// Linked into every test that has no device: it stands in front of libjack's jack_client_open
// (the executable exports it, ENABLE_EXPORTS) and refuses every client as if no server ran, as
// the program sees it without a device. Such a test then never opens JACK's machine-wide
// metadata store, which a MIDI test's server removes when it exits.
#include <jack/jack.h>

extern "C" jack_client_t *jack_client_open(const char *, jack_options_t, jack_status_t *status, ...)
{
    if (status)
        *status = jack_status_t(JackFailure | JackServerFailed);
    return nullptr;
}
