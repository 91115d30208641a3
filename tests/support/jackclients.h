#pragma once

// Counts the JACK clients this process has open. A JACK server that exits removes the
// machine-wide metadata store, and a client that still has it open can crash or leave it wedged
// for every JACK client on the machine, so a test's server must only stop once its clients are
// closed. The count stands in front of libjack's jack_client_open and jack_client_close; it sees
// RtMidi's clients too when the executable exports it (ENABLE_EXPORTS, as every JACK test has).
namespace JackClients {

int openCount();

} // namespace JackClients
