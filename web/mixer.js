// The mixer tab (#mixer), the effect rack tab (#efeitos) and the automation lanes the arrangement
// shows under a track.

export function desenharMixer() {}
export function desenharEfeitos() {}

// Attaches the tabs' behaviour once.
export function ligarMixer() {}

// Per animation frame while something moves: the strips' meters (picos: track id -> peak).
export function quadroMixer(_picos, _picoMestre) {}

// The automation lane row under a track whose lane is open, or null.
export function linhaAuto(_f) { return null; }

// Pointer down inside #rolo: starts a point drag when it is on an automation lane. True when taken.
export function arrastarAuto(_e) { return false; }
