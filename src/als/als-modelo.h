// The five XML templates the Live Set exporter clones and fills: an empty Live 12 set, a MIDI
// track, an audio track, a MIDI clip and an audio clip. Written by hand after the format's
// public descriptions (see docs/als.md for what is known and what is guessed); they are the files
// of modelos/ ("faixa-midi.xml" is FAIXA_MIDI), embedded at build time. Read-only data; any thread.
#pragma once

namespace als {

// The whole empty set: two return tracks, the main track with its tempo and tempo automation,
// eight scenes. NextPointeeId is 22609.
extern const char* const BASE;
// An empty MIDI track without devices, eight empty clip slots. Its `MidiControllers` is empty: the
// exporter fills in the 131 controller targets every MIDI track of a saved set has.
extern const char* const FAIXA_MIDI;
// An empty audio track, eight empty clip slots.
extern const char* const FAIXA_AUDIO;
// A 4/4 MIDI clip without notes.
extern const char* const CLIPE_MIDI;
// A warped audio clip without warp markers.
extern const char* const CLIPE_AUDIO;

}  // namespace als
