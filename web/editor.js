// The clip editor tab (#editor): device panels, step sequencer, piano roll, waveforms.

// Rebuilds the tab from the mirror.
export function desenharEditor() {}

// Attaches the tab's behaviour once (delegation on #editor).
export function ligarEditor() {}

// Per animation frame: the step column playing now and the roll's playhead.
export function quadroEditor(_pos, _tocando) {}
