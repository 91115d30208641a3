#pragma once

#include "kestildata.h"

// A MIDI message record with every field stated, for test tables.
inline midiStatusMessage message(int note, int channel, int value, int cc, int active)
{
    midiStatusMessage m;
    m.note = note;
    m.channel = channel;
    m.value = value;
    m.cc = cc;
    m.active = active;
    return m;
}

inline bool sameMessage(const midiStatusMessage &a, const midiStatusMessage &b)
{
    return a.note == b.note && a.channel == b.channel && a.value == b.value && a.cc == b.cc &&
           a.active == b.active;
}
