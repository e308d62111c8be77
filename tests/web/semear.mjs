// A data folder whose working copy is the demo plus what the demo lacks for the editor's views: a
// sampler track with a plucked sound and a drum loop on the audio track. Written straight into the
// local store (SQLite, values in CBOR) before `r9ura servir` starts on it.
import { spawnSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { R9 } from './servidor.mjs';

// ---- CBOR, the few kinds the working copy holds ----
function cabeca(maior, n) {
  if (n < 24) return [(maior << 5) | n];
  if (n < 256) return [(maior << 5) | 24, n];
  if (n < 65536) return [(maior << 5) | 25, n >> 8, n & 255];
  return [(maior << 5) | 26, (n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
}

function cbor(v, saida = []) {
  if (v === null || v === undefined) saida.push(0xf6);
  else if (v === true) saida.push(0xf5);
  else if (v === false) saida.push(0xf4);
  else if (v instanceof Uint8Array) { saida.push(...cabeca(2, v.length)); for (const b of v) saida.push(b); }
  else if (typeof v === 'number') {
    if (Number.isInteger(v) && v >= 0 && v < 2 ** 32) saida.push(...cabeca(0, v));
    else {
      const b = Buffer.alloc(8);
      b.writeDoubleBE(v);
      saida.push(0xfb, ...b);
    }
  } else if (typeof v === 'string') { const b = Buffer.from(v, 'utf8'); saida.push(...cabeca(3, b.length), ...b); }
  else if (Array.isArray(v)) { saida.push(...cabeca(4, v.length)); for (const x of v) cbor(x, saida); }
  else { const ks = Object.keys(v); saida.push(...cabeca(5, ks.length)); for (const k of ks) { cbor(k, saida); cbor(v[k], saida); } }
  return saida;
}

// ---- sounds ----
function wav(amostras, taxa = 44100) {
  const n = amostras.length;
  const b = Buffer.alloc(44 + n * 4);
  b.write('RIFF', 0); b.writeUInt32LE(36 + n * 4, 4); b.write('WAVE', 8);
  b.write('fmt ', 12); b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(2, 22);
  b.writeUInt32LE(taxa, 24); b.writeUInt32LE(taxa * 4, 28); b.writeUInt16LE(4, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36); b.writeUInt32LE(n * 4, 40);
  for (let i = 0; i < n; i++) {
    const v = Math.round(Math.max(-1, Math.min(1, amostras[i])) * 32767);
    b.writeInt16LE(v, 44 + i * 4);
    b.writeInt16LE(v, 46 + i * 4);
  }
  return new Uint8Array(b);
}

// A plucked A3 of 1.2 s.
function pluck() {
  const n = Math.round(1.2 * 44100);
  const x = new Float32Array(n);
  for (let i = 0; i < n; i++) {
    const t = i / 44100;
    x[i] = 0.7 * Math.exp(-t * 4) * (Math.sin(2 * Math.PI * 220 * t) + 0.4 * Math.sin(2 * Math.PI * 440 * t) + 0.2 * Math.sin(2 * Math.PI * 660 * t)) / 1.6;
  }
  return wav(x);
}

// Four bars at 124 BPM of kick and hats, after a tenth of a second of silence.
function loop() {
  const bpm = 124, seg = 4 * 240 / bpm, atraso = 0.1;
  const n = Math.round((seg + atraso) * 44100);
  const x = new Float32Array(n);
  let ruido = 1;
  const rnd = () => { ruido = (ruido * 16807) % 2147483647; return ruido / 2147483647 * 2 - 1; };
  const batida = 60 / bpm;
  for (let b = 0; b < 16; b++) {
    const t0 = atraso + b * batida;
    const i0 = Math.round(t0 * 44100);
    for (let i = 0; i < 0.3 * 44100 && i0 + i < n; i++) {
      const t = i / 44100;
      x[i0 + i] += 0.9 * Math.exp(-t * 9) * Math.sin(2 * Math.PI * (50 + 120 * Math.exp(-t * 30)) * t);
    }
    const h0 = Math.round((t0 + batida / 2) * 44100);
    for (let i = 0; i < 0.06 * 44100 && h0 + i < n; i++) x[h0 + i] += 0.3 * Math.exp(-i / 44100 * 60) * rnd();
  }
  return wav(x);
}

// Makes the folder's store; returns the project as written.
export function semear(pasta) {
  const arq = join(pasta, 'demo.r9uvo');
  const r = spawnSync(R9, ['demo', '-o', arq]);
  if (r.status !== 0) throw new Error('r9ura demo: ' + r.stderr);
  const p = JSON.parse(readFileSync(arq, 'utf8')).projeto;
  rmSync(arq);
  const notas = [];
  [[57, 0], [60, 3], [64, 6], [62, 10], [57, 16], [55, 19], [60, 22], [64, 26]].forEach(([nota, t]) => notas.push({ p: nota, t, d: 2, v: 0.9 }));
  p.faixas.splice(4, 0, {
    id: 'fsampler', tipo: 'sampler', nome: 'Pluck', cor: '#ff7ac6', vol: 0.7, pan: 0, mudo: false, solo: false,
    rev: 0.2, eco: 0.1, duck: 0.4,
    clipes: [{ id: 'csampler', ini: 24, comp: 8, len: 2, notas }],
    som: { preset: 'sampler', amostra: 'apluck', raiz: 57, transpor: 0, ini: 0.02, fim: 0.8, modo: 'nota', repetir: false,
      ataque: 0.002, solta: 0.12, corte: 18000, reso: 0.7, nivel: 0.9, base: 45 },
  });
  const audio = p.faixas.find((f) => f.tipo === 'audio');
  audio.clipes = [{ id: 'cloop', ini: 24, comp: 4, amostra: 'aloop', bpmOrig: 124, ajustar: true, warp: 'batidas', repetir: true, offset: 0.1, ganho: 0.8 }];
  const atual = {
    projeto: JSON.stringify(p),
    amostras: [{ id: 'apluck', nome: 'Pluck em Lá', bytes: pluck() }, { id: 'aloop', nome: 'Loop de bateria 124', bytes: loop() }],
  };
  const hex = Buffer.from(cbor(atual)).toString('hex');
  const sql = "CREATE TABLE IF NOT EXISTS kv (chave TEXT PRIMARY KEY, valor BLOB NOT NULL);\n" +
    `INSERT OR REPLACE INTO kv (chave, valor) VALUES ('atual', X'${hex}');\n`;
  const s = spawnSync('sqlite3', [join(pasta, 'r9-uvo.sqlite')], { input: sql });
  if (s.status !== 0) throw new Error('sqlite3: ' + s.stderr);
  return p;
}
