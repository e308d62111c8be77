// The mixer tab (#mixer), the effect rack tab (#efeitos) and the automation lanes the arrangement
// shows under a track. Values go to the application in their own units (levels, casas, 0..1);
// every rule, text and limit comes back from it.
import { $, est, el, cmd, faixaSel, barraNivel, corTransparente, emOrdem, emFila } from './comum.js';

const ALT_AUTO = 64;
const SVG = 'http://www.w3.org/2000/svg';

// Slider values and point drags go one after the other, so the last value sent is the last applied.

function faixaDe(id) {
  return est.p ? est.p.faixas.find((f) => f.id === id) || null : null;
}

// ---- mixer ---------------------------------------------------------------------------------

function faixaRange(rotulo, campo, valor, min, max) {
  return el('label', { classe: 'env-linha' },
    el('span', { texto: rotulo }),
    el('input', { type: 'range', 'data-m': campo, min: String(min), max: String(max), step: '0.01', value: String(valor), 'aria-label': rotulo }));
}

function faderComMedidor(campo, valor, max, rotulo) {
  return el('div', { classe: 'fader' },
    el('div', { classe: 'trilho' },
      el('input', { type: 'range', 'data-m': campo, min: '0', max: String(max), step: '0.01', value: String(valor), 'aria-label': rotulo })),
    el('canvas', { width: '14', height: '120', classe: 'medidor-v' }));
}

function tira(f) {
  const env = el('div', { classe: 'env' },
    faixaRange('Pan', 'pan', f.pan, -1, 1),
    faixaRange('Reverb', 'rev', f.rev, 0, 1),
    faixaRange('Eco', 'eco', f.eco, 0, 1),
    f.tipo === 'bateria' ? el('div', { classe: 'apagado env-nota', texto: 'Kick bombeia' }) : faixaRange('Bombear', 'duck', f.duck, 0, 1));
  return el('div', { classe: 'canal' + (f.id === est.sel.f ? ' sel' : ''), 'data-f': f.id, vars: { '--cor': f.cor } },
    el('h3', { texto: f.nome, title: f.nome }),
    env,
    faderComMedidor('vol', f.vol, 1, 'Volume'),
    el('div', { classe: 'botoes' },
      el('button', { classe: 'm' + (f.mudo ? ' on' : ''), 'data-m': 'mudo', texto: 'M', title: 'Mudo' }),
      el('button', { classe: 's' + (f.solo ? ' on' : ''), 'data-m': 'solo', texto: 'S', title: 'Solo' })));
}

// The strips' layout depends only on which tracks there are, in order, and their kinds: when those
// are as drawn, a redraw sets values, names and switches in place (range inputs are what costs
// layout).
function assinatura(p) {
  return p.faixas.map((f) => f.id + ':' + f.tipo).join('|');
}

function atualizarTira(c, f) {
  c.classList.toggle('sel', f.id === est.sel.f);
  c.style.setProperty('--cor', f.cor);
  const h = c.querySelector('h3');
  if (h.textContent !== f.nome) { h.textContent = f.nome; h.title = f.nome; }
  for (const i of c.querySelectorAll('input[data-m]')) {
    const v = String(f[i.dataset.m]);
    if (i.value !== v) i.value = v;
  }
  c.querySelector('button.m').classList.toggle('on', !!f.mudo);
  c.querySelector('button.s').classList.toggle('on', !!f.solo);
}

export function desenharMixer() {
  const p = est.p;
  if (!p) return;
  const mesa = $('#mixer .mesa');
  if (mesa && mesa.dataset.assinatura === assinatura(p)) {
    const tiras = mesa.querySelectorAll('.canal[data-f]');
    p.faixas.forEach((f, i) => atualizarTira(tiras[i], f));
    const m = mesa.querySelector('.canal.mestre input[data-m="mestre"]');
    if (m.value !== String(p.mestre)) m.value = String(p.mestre);
    return;
  }
  const mestre = el('div', { classe: 'canal mestre', vars: { '--cor': '#e8ecf0' } },
    el('h3', { texto: 'Master', title: 'Master' }),
    el('div', { classe: 'env' }, el('div', { classe: 'apagado env-nota', texto: 'Cola + limitador' })),
    faderComMedidor('mestre', p.mestre, 1.2, 'Volume do master'));
  $('#mixer').replaceChildren(el('div', { classe: 'mesa', 'data-assinatura': assinatura(p) }, ...p.faixas.map(tira), mestre));
}

// Per animation frame while the mixer shows: the strips' meters.
export function quadroMixer(picos, picoMestre) {
  for (const c of document.querySelectorAll('#mixer .canal[data-f]')) {
    barraNivel(c.querySelector('canvas'), picos[c.dataset.f] || 0, c.dataset.f, true);
  }
  barraNivel(document.querySelector('#mixer .canal.mestre canvas'), picoMestre || 0, 'mestre-v', true);
}

// ---- effect rack ---------------------------------------------------------------------------

function catalogo(tipo) {
  return (est.efeitosCat || []).find((t) => t.chave === tipo) || null;
}

function cartao(f, e) {
  const t = catalogo(e.tipo);
  const textos = (est.fxTextos || {})[e.id] || {};
  const params = (t ? t.p : []).map((d) => {
    const v = e.p ? e.p[d.nome] : undefined;
    if (d.escolhas) {
      const atual = v === undefined ? null : String(v);
      return el('label', { classe: 'param' }, el('span', { texto: d.rotulo }),
        el('select', { 'data-p': d.nome }, ...d.escolhas.map((o) => el('option', { value: o, texto: o, selected: o === atual }))));
    }
    return el('label', { classe: 'param' },
      el('span', { texto: d.rotulo }),
      el('input', { type: 'range', 'data-p': d.nome, min: String(d.min), max: String(d.max), step: String(d.passo), value: String(v ?? d.min) }),
      el('output', { texto: textos[d.nome] || '' }));
  });
  return el('div', { classe: 'fx' + (e.liga ? '' : ' off'), 'data-e': e.id, vars: { '--cor': f.cor } },
    el('div', { classe: 'fx-topo' },
      el('button', { classe: 'liga', 'data-fx': 'liga', title: 'Liga e desliga', texto: e.liga ? '●' : '○' }),
      el('b', { classe: 'fx-nome', texto: t ? t.nome : e.tipo }),
      el('button', { 'data-fx': 'esq', title: 'Mover para antes', texto: '‹' }),
      el('button', { 'data-fx': 'dir', title: 'Mover para depois', texto: '›' }),
      el('button', { 'data-fx': 'tirar', title: 'Tirar', texto: '×' })),
    el('small', { classe: 'fx-ableton', texto: 'no Ableton: ' + (t ? t.ableton : '') }),
    ...params);
}

export function desenharEfeitos() {
  const raiz = $('#efeitos');
  const f = faixaSel();
  if (!f) {
    raiz.replaceChildren(el('p', { classe: 'vazio', texto: 'Escolha uma faixa no arranjo para ver os efeitos dela.' }));
    return;
  }
  const por = el('select', { 'data-add-fx': '', 'aria-label': 'Pôr' },
    el('option', { value: '', texto: 'escolha um efeito…' }),
    ...(est.efeitosCat || []).map((t) => el('option', { value: t.chave, texto: t.nome })));
  const cab = el('div', { classe: 'dev fx-cab', vars: { '--cor': f.cor } },
    el('h3', { texto: f.nome }),
    el('p', { texto: 'O som passa pelos efeitos da esquerda para a direita, depois vai para o fader.' }),
    el('label', { classe: 'por' }, el('span', { texto: 'Pôr' }), por));
  const efeitos = f.efeitos || [];
  const cartoes = efeitos.length ? efeitos.map((e) => cartao(f, e))
    : [el('p', { classe: 'vazio', texto: 'Nenhum efeito ainda. Escolha um ao lado.' })];
  raiz.replaceChildren(el('div', { classe: 'rack', 'data-f': f.id }, cab, ...cartoes));
}

// ---- automation lane -----------------------------------------------------------------------

function svg(tag, atributos = {}, ...filhos) {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(atributos)) e.setAttribute(k, v);
  for (const f of filhos) e.append(f);
  return e;
}

const xDe = (casa) => ((casa / 16) * est.px).toFixed(1);
const yDe = (v) => (4 + (1 - v) * 56).toFixed(1);

// The lane's drawing: the dashed base line and hint when empty, else line, area and points.
function laneSvg(f, d) {
  const W = est.p.compassos * est.px;
  const s = svg('svg', { width: String(W), height: String(ALT_AUTO), viewBox: `0 0 ${W} ${ALT_AUTO}` });
  if (!d.pontos.length) {
    const y = 4 + (1 - d.base) * 56;
    s.append(svg('line', { class: 'auto-base', x1: '0', x2: String(W), y1: y.toFixed(1), y2: y.toFixed(1) }));
    const dica = svg('text', { class: 'auto-dica', x: '8', y: Math.max(12, y - 5).toFixed(1) });
    dica.textContent = d.dica;
    s.append(dica);
    return s;
  }
  const pts = d.pontos.map(([c, v]) => `${xDe(c)},${yDe(v)}`);
  const primeiro = yDe(d.pontos[0][1]);
  const ultimo = yDe(d.pontos[d.pontos.length - 1][1]);
  const linha = [`0,${primeiro}`, ...pts, `${W},${ultimo}`];
  s.append(svg('polygon', { class: 'auto-area', points: [...linha, `${W},${ALT_AUTO}`, `0,${ALT_AUTO}`].join(' '), fill: corTransparente(f.cor, 0.16) }));
  s.append(svg('polyline', { class: 'auto-traco', points: linha.join(' '), stroke: f.cor }));
  d.pontos.forEach(([c, v], i) => {
    const t = svg('title');
    t.textContent = d.textos[i];
    s.append(svg('circle', { class: 'auto-ponto', 'data-i': String(i), cx: xDe(c), cy: yDe(v), r: '4.5', stroke: f.cor }, t));
  });
  return s;
}

// The lane row under a track whose lane is open, or null.
export function linhaAuto(f) {
  const d = est.lanes && est.lanes[f.id];
  if (!d || !est.p) return null;
  const alvo = el('select', { 'data-auto-alvo': f.id, 'aria-label': 'O que automatizar' },
    ...d.alvos.map(([chave, nome, tem]) => el('option', { value: chave, texto: (tem ? '● ' : '') + nome, selected: chave === d.alvo })));
  const cab = el('div', { classe: 'canto auto-cab', estilo: { borderLeftColor: corTransparente(f.cor, 0.5) } },
    alvo,
    el('button', { 'data-a': 'auto-limpar', 'data-af': f.id, title: 'Apagar os pontos desta automação', texto: 'limpar' }));
  const W = est.p.compassos * est.px;
  const pista = el('div', { classe: 'auto-pista', 'data-af': f.id, estilo: { width: W + 'px' }, vars: { '--frase': 8 * est.px + 'px' } },
    laneSvg(f, d));
  return el('div', { classe: 'linha auto-linha', 'data-f': f.id, vars: { '--cor': f.cor } }, cab, pista);
}

function redesenharLane(fid, d) {
  const f = faixaDe(fid);
  const pista = document.querySelector(`#rolo .auto-pista[data-af="${CSS.escape(fid)}"]`);
  if (!f || !pista || !d) return;
  est.lanes = { ...(est.lanes || {}), [fid]: d };
  pista.replaceChildren(laneSvg(f, d));
}

// Pointer down inside #rolo: a point drag when it is on an automation lane. True when taken.
export function arrastarAuto(e) {
  const pista = e.target.closest && e.target.closest('.auto-pista');
  if (!pista) return false;
  e.preventDefault();
  const fid = pista.dataset.af;
  const onde = (ev) => {
    const r = pista.getBoundingClientRect();
    return { casa: ((ev.clientX - r.left) / est.px) * 16, valor: 1 - (ev.clientY - r.top - 4) / 56 };
  };
  const ponto = e.target.closest('.auto-ponto');
  let ativo = true;     // the application holds a point
  let solto = false;    // the pointer is up: what is left goes with the drag's end
  let pendente = null;
  let enviando = false;
  const aoFim = (r) => { if (r && r.lane) redesenharLane(fid, r.lane); };
  emOrdem('autoInicio', { f: fid, i: ponto ? Number(ponto.dataset.i) : null, alt: e.altKey, ...onde(e) }).then((r) => {
    if (!r || r.fim) ativo = false;
    aoFim(r);
  });
  // Moves are sent one at a time, the newest position only.
  const enviar = () => {
    if (enviando || !pendente || !ativo || solto) return;
    const a = pendente;
    pendente = null;
    enviando = true;
    emOrdem('autoMover', a).then((r) => {
      enviando = false;
      aoFim(r);
      enviar();
    });
  };
  const mover = (ev) => {
    pendente = onde(ev);
    enviar();
  };
  const soltar = () => {
    solto = true;
    window.removeEventListener('pointermove', mover);
    window.removeEventListener('pointerup', soltar);
    window.removeEventListener('pointercancel', soltar);
    // After the move in flight: the last position, then the end of the drag.
    emFila(async () => {
      const a = pendente;
      pendente = null;
      const r = a && ativo ? await cmd('autoMover', a) : null;
      if (r) aoFim(r);
      return ativo ? cmd('autoFim') : null;
    });
  };
  window.addEventListener('pointermove', mover);
  window.addEventListener('pointerup', soltar);
  window.addEventListener('pointercancel', soltar);
  return true;
}

// ---- wiring --------------------------------------------------------------------------------

export function ligarMixer() {
  const mixer = $('#mixer');
  mixer.addEventListener('input', (e) => {
    const m = e.target.dataset && e.target.dataset.m;
    if (!m) return;
    const canal = e.target.closest('.canal');
    emOrdem('mixer', { f: canal.dataset.f || null, campo: m, valor: Number(e.target.value) });
  });
  mixer.addEventListener('change', (e) => {
    if (e.target.dataset && e.target.dataset.m) emOrdem('mixerFim');
  });
  mixer.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-m]');
    if (!b) return;
    cmd('faixaAlternar', { f: b.closest('.canal').dataset.f, campo: b.dataset.m });
  });

  const efeitos = $('#efeitos');
  const alvoFx = (t) => {
    const rack = t.closest('.rack');
    const card = t.closest('.fx');
    return { f: rack && rack.dataset.f, e: card && card.dataset.e };
  };
  efeitos.addEventListener('input', (e) => {
    const t = e.target;
    if (t.tagName !== 'INPUT' || !t.dataset.p) return;
    const saida = t.parentElement.querySelector('output');
    emOrdem('fxParam', { ...alvoFx(t), p: t.dataset.p, valor: Number(t.value) }).then((r) => {
      if (r && saida) saida.textContent = r.texto;
    });
  });
  efeitos.addEventListener('change', (e) => {
    const t = e.target;
    if (t.matches('select[data-add-fx]')) {
      if (t.value) cmd('fxPor', { f: alvoFx(t).f, tipo: t.value });
    } else if (t.matches('select[data-p]')) {
      cmd('fxParam', { ...alvoFx(t), p: t.dataset.p, valor: t.value });
    } else if (t.matches('input[data-p]')) {
      emOrdem('deslizarFim');
    }
  });
  efeitos.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-fx]');
    if (!b) return;
    const a = alvoFx(b);
    const q = b.dataset.fx;
    if (q === 'liga') cmd('fxLiga', a);
    else if (q === 'tirar') cmd('fxTirar', a);
    else cmd('fxMover', { ...a, lado: q });
  });

  // The lane's own controls (the arrangement owns #rolo's other gestures).
  const rolo = $('#rolo');
  rolo.addEventListener('change', (e) => {
    if (e.target.matches('select[data-auto-alvo]')) cmd('autoAlvo', { f: e.target.dataset.autoAlvo, alvo: e.target.value });
  });
  rolo.addEventListener('click', (e) => {
    const b = e.target.closest('button[data-a="auto-limpar"]');
    if (b) cmd('autoLimpar', { f: b.dataset.af });
  });
}
