#pragma once

#include <QString>

// JACK 2 keeps one metadata store per user for the whole machine, at a path built into libjack,
// and every client opens it, even one that finds no server. A store left wedged (by a server
// that removed it under a running client) makes every JACK client on the machine hang for ever,
// so it is tried once, in a child process with a time-out, before a test opens a client of its
// own: a wedged store then fails the test at once and says how to clear it.
namespace JackStore {

// The store's folder for this user.
QString path();

// True when a JACK client gets through the store in time; otherwise false, with a message that
// names the store and says how to clear it.
bool check(QString *error);

// The child's part: opens and closes one client against a server that does not exist.
void openClient();

} // namespace JackStore
