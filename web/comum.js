// What every part of the screen shares: the read-only mirror of the application's state, element
// building, the toast, commands, and the meters.
import { invocar } from './ponte.js';

export const $ = (s) => document.querySelector(s);
export const $$ = (s) => Array.from(document.querySelectorAll(s));

// The mirror (`p` is the project as last received). `px` (pixels per bar) belongs to the screen.
export const est = { p: null, sel: { f: null, c: null }, pos: 0, posTexto: '1.1.1', tocando: false, px: 26, aba: 'editor', ondas: {}, posMotor: 0 };

// An element with attributes and children; text goes in as text, never as markup.
export function el(tag, atributos = {}, ...filhos) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(atributos)) {
    if (v === undefined || v === null || v === false) continue;
    if (k === 'classe') e.className = v;
    else if (k === 'texto') e.textContent = v;
    else if (k === 'estilo') Object.assign(e.style, v);
    else if (k === 'vars') for (const [n, x] of Object.entries(v)) e.style.setProperty(n, x);
    else if (k.startsWith('data-')) e.setAttribute(k, v);
    else if (v === true) e.setAttribute(k, '');
    else e.setAttribute(k, v);
  }
  for (const f of filhos) if (f !== null && f !== undefined) e.append(f);
  return e;
}

let avisoT = null;
export function aviso(texto, ms = 2600) {
  const a = $('#aviso');
  a.textContent = texto;
  a.classList.add('ver');
  clearTimeout(avisoT);
  avisoT = setTimeout(() => a.classList.remove('ver'), ms);
}

// Runs a command; a refusal shows its text in the toast and answers null.
export async function cmd(nome, args = {}) {
  try {
    return await invocar(nome, args);
  } catch (e) {
    aviso(e.message, 4000);
    return null;
  }
}

export function faixaSel() {
  return est.p && est.sel.f ? est.p.faixas.find((f) => f.id === est.sel.f) || null : null;
}

export function clipeSel() {
  const f = faixaSel();
  if (!f || !est.sel.c) return null;
  return f.clipes.find((c) => c.id === est.sel.c) || (f.vivo || []).find((c) => c && c.id === est.sel.c) || null;
}

export function corTransparente(hex, alfa) {
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(hex || '');
  if (!m) return 'transparent';
  let h = m[1];
  if (h.length === 3) h = h.split('').map((x) => x + x).join('');
  const n = parseInt(h, 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alfa})`;
}

// Meter key -> last drawn fraction.
export const quedas = new Map();

// One meter: −48 to 0 dBFS, falling back at most 0.025 of full scale per frame.
export function barraNivel(canvas, nivel, chave, vertical) {
  if (!canvas) return;
  const db = 20 * Math.log10(nivel || 0.000001);
  let fr = Math.min(1, Math.max(0, (db + 48) / 48));
  fr = Math.max(fr, (quedas.get(chave) || 0) - 0.025);
  quedas.set(chave, fr);
  canvas.dataset.nivel = fr.toFixed(3);
  const g = canvas.getContext('2d');
  const w = canvas.width, h = canvas.height;
  g.clearRect(0, 0, w, h);
  if (fr <= 0) return;
  const grad = vertical ? g.createLinearGradient(0, h, 0, 0) : g.createLinearGradient(0, 0, w, 0);
  grad.addColorStop(0, '#2fbf6b');
  grad.addColorStop(0.75, '#38e07b');
  grad.addColorStop(0.9, '#ffb020');
  grad.addColorStop(1, '#ff3b3b');
  g.fillStyle = grad;
  if (vertical) g.fillRect(0, h * (1 - fr), w, h * fr);
  else g.fillRect(0, 0, w * fr, h);
}

// Commands that must keep their order go through one queue (several requests in flight may be
// taken in any order). `emFila` runs any step after everything queued before it.
let cauda = Promise.resolve();
export function emFila(passo) {
  const p = cauda.then(passo);
  cauda = p.catch(() => {});
  return p;
}

export function emOrdem(nome, args) {
  return emFila(() => cmd(nome, args));
}

// One gesture's commands on that queue; a move still waiting is replaced by a newer one: only the
// latest position matters.
export function emSequencia() {
  let esperando = null;
  return {
    mover(nome, args) {
      if (esperando) {
        esperando.args = args;
        return esperando.promessa;
      }
      const item = { args };
      esperando = item;
      item.promessa = emFila(() => {
        esperando = null;
        return cmd(nome, item.args);
      });
      return item.promessa;
    },
    enviar(nome, args) {
      esperando = null;
      return emOrdem(nome, args);
    },
  };
}
