// The screen: draws the mirror of the application's state and sends the user's gestures as
// commands. It never decides a rule: every change comes back from the application as an event.
import { invocar, ouvir, enderecoBaixar } from './ponte.js';

const $ = (s) => document.querySelector(s);
const $$ = (s) => Array.from(document.querySelectorAll(s));

// The read-only mirror of the application's state (`p` is the project as last received).
const est = { p: null, sel: { f: null, c: null }, pos: 0, posTexto: '1.1.1', tocando: false, px: 26, aba: 'editor' };
let pico = 0;            // master level of the last tick
let quadroPendente = false;
const quedas = new Map(); // meter key -> last drawn fraction

// ---- small helpers -------------------------------------------------------------------------

// An element with attributes and children; text goes in as text, never as markup.
function el(tag, atributos = {}, ...filhos) {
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
function aviso(texto, ms = 2600) {
  const a = $('#aviso');
  a.textContent = texto;
  a.classList.add('ver');
  clearTimeout(avisoT);
  avisoT = setTimeout(() => a.classList.remove('ver'), ms);
}

// Runs a command; a refusal shows its text in the toast.
async function cmd(nome, args = {}) {
  try {
    return await invocar(nome, args);
  } catch (e) {
    aviso(e.message, 4000);
    return null;
  }
}

// ---- the mirror ----------------------------------------------------------------------------

function aplicarEstado(e) {
  const redesenhar = e.redesenhar;
  for (const [k, v] of Object.entries(e)) if (!['redesenhar', 'pFaixa', 'pTopo', 'pClipe'].includes(k)) est[k] = v;
  if (e.pClipe && est.p) est.p.faixas[e.pClipe.i].clipes[e.pClipe.k] = e.pClipe.c;
  // A change inside one track, or outside the tracks, comes as that part alone.
  if (e.pFaixa && est.p) est.p.faixas[e.pFaixa.i] = e.pFaixa.f;
  if (e.pTopo && est.p) est.p = { ...e.pTopo, faixas: est.p.faixas };
  if (!est.tocando) posicionarAgulha(est.pos, false);
  if (redesenhar === 'tudo') tudo();
  else if (redesenhar === 'topo') desenharTopo();
  else if (redesenhar === 'painel') desenharPainel();
  else desenharTopo();  // cheap, and keeps the title, undo state and switches true
  pedirQuadro();
}

function aoEvento({ evento, dados }) {
  if (evento === 'estado') aplicarEstado(dados);
  else if (evento === 'aviso') aviso(dados.texto, dados.ms);
  else if (evento === 'tique') aoTique(dados);
  else if (evento === 'renderizado') baixar(dados.arquivo, dados.nome);
}

function baixar(id, nome) {
  const a = el('a', { href: enderecoBaixar(id), download: nome });
  document.body.append(a);
  a.click();
  a.remove();
}

// ---- drawing -------------------------------------------------------------------------------

function tudo() {
  desenharTopo();
  if (est.vivo) {
    $('#rolo').hidden = true;
    $('#vivo').hidden = false;
  } else {
    $('#vivo').hidden = true;
    $('#rolo').hidden = false;
    desenharArranjo();
  }
  desenharPainel();
}

function desenharTopo() {
  const p = est.p;
  if (!p) return;
  const nome = $('#nome');
  if (document.activeElement !== nome) nome.value = p.nome;
  const bpm = $('#bpm');
  if (document.activeElement !== bpm) bpm.value = String(p.bpm);
  const raiz = $('#raiz');
  if (raiz.options.length !== 12 && est.nomesPt) {
    raiz.replaceChildren(...est.nomesPt.map((n, i) => el('option', { value: String(i), texto: n })));
  }
  if (document.activeElement !== raiz) raiz.value = String(p.tom.raiz);
  const modo = $('#modo');
  if (document.activeElement !== modo) modo.value = p.tom.modo;
  $('#camelot').textContent = est.camelot || '';
  $('#bt-master').classList.toggle('ligado', !!(p.master && p.master.ligado));
  $('#bt-loop').classList.toggle('ligado', !!p.loop.ligado);
  $('#bt-metro').classList.toggle('ligado', !!est.metro);
  const gravar = $('#bt-gravar');
  gravar.classList.toggle('gravando', !!(est.midi && est.midi.gravando));
  const play = $('#bt-play');
  play.textContent = est.tocando ? '■' : '▶';
  play.classList.toggle('tocando', !!est.tocando);
  $('#bt-desfazer').disabled = false;
  document.title = est.titulo || (p.nome + ' · R9 URA');
  if (!est.tocando) $('#pos').textContent = est.posTexto || '1.1.1';
}

function desenharPainel() {
  for (const b of $$('.abas button[data-aba]')) b.classList.toggle('ativa', b.dataset.aba === est.aba);
  for (const id of ['editor', 'mixer', 'efeitos', 'sons', 'assist']) $('#' + id).hidden = id !== est.aba;
  pedirQuadro();
}

// The arrangement as it stands: sections, ruler with the loop band, one row per track with its
// clips, the playhead. Editing it comes with the arrangement's own gestures.
function desenharArranjo() {
  const p = est.p;
  const rolo = $('#rolo');
  if (!p) return;
  const px = est.px;
  const larg = p.compassos * px;
  const { scrollLeft, scrollTop } = rolo;
  document.documentElement.style.setProperty('--px', px + 'px');
  const cores = est.coresSecoes || {};
  const arr = el('div', { classe: 'arr', vars: { '--larg': larg + 'px' } });

  const secoes = el('div', { classe: 'pista', estilo: { width: larg + 'px' } });
  p.secoes.forEach((s, i) => secoes.append(el('button', {
    classe: 'secao', 'data-sec': String(i), title: 'Clique para trocar: Intro, Groove, Break, Drop, Outro', texto: s.nome,
    estilo: { left: (s.ini * px + 1) + 'px', width: Math.max(0, s.comp * px - 2) + 'px', background: cores[s.nome] || '#888' },
  })));
  arr.append(el('div', { classe: 'linha linha-secoes' }, el('div', { classe: 'canto', texto: 'Estrutura' }), secoes));

  const regua = el('div', { classe: 'pista regua', estilo: { width: larg + 'px' } });
  regua.append(el('div', {
    classe: 'loop-faixa' + (p.loop.ligado ? ' ligado' : ''),
    estilo: { left: p.loop.ini * px + 'px', width: (p.loop.fim - p.loop.ini) * px + 'px' },
  }));
  for (let b = 0; b <= p.compassos; b++) {
    const frase = b % 8 === 0;
    regua.append(el('div', { classe: 'tique' + (frase ? ' frase' : ''), estilo: { left: b * px + 'px' } }));
    if (b < p.compassos && (frase || px >= 22 || b % 4 === 0)) {
      regua.append(el('div', { classe: 'num' + (frase ? ' frase' : ''), texto: String(b + 1), estilo: { left: b * px + 'px' } }));
    }
  }
  arr.append(el('div', { classe: 'linha linha-regua' }, el('div', { classe: 'canto', texto: p.compassos + ' comp.' }), regua));

  for (const f of p.faixas) {
    const pista = el('div', { classe: 'pista', 'data-f': f.id, estilo: { width: larg + 'px' } });
    for (const s of p.secoes) {
      pista.append(el('div', {
        classe: 'fundo-secao',
        estilo: { left: (s.ini * px + 1) + 'px', width: Math.max(0, s.comp * px - 2) + 'px', background: corTransparente(cores[s.nome] || '#888', 0.045) },
      }));
    }
    for (const c of f.clipes) {
      pista.append(el('div', {
        classe: 'clipe' + (c.id === est.sel.c ? ' sel' : ''), 'data-c': c.id,
        estilo: { left: c.ini * px + 'px', width: c.comp * px + 'px' },
      }, el('span', { classe: 'rotulo', texto: legenda(f, c) })));
    }
    const tipo = { bateria: 'bateria', synth: 'synth', sampler: 'sampler', audio: 'áudio' }[f.tipo] || f.tipo;
    const cab = el('div', { classe: 'faixa-cab', title: tipo },
      el('span', { classe: 'tarja' }),
      el('div', {}, el('div', { classe: 'nomeFaixa', texto: f.nome }), el('div', { classe: 'tipoFaixa', texto: tipo })));
    arr.append(el('div', { classe: 'linha faixa' + (f.id === est.sel.f ? ' sel' : ''), 'data-f': f.id, vars: { '--cor': f.cor } },
      el('div', { classe: 'canto' }, cab), pista));
  }
  arr.append(el('div', { classe: 'agulha' }));
  rolo.replaceChildren(arr);
  rolo.scrollLeft = scrollLeft;
  rolo.scrollTop = scrollTop;
  posicionarAgulha(est.tocando ? ultimaPos : est.pos, false);
}

function legenda(f, c) {
  if (f.tipo === 'audio') {
    const a = c.amostra && est.amostras && est.amostras[c.amostra];
    return a && a.audio ? a.nome : 'áudio faltando';
  }
  if (f.tipo === 'bateria') return 'batida';
  return f.nome;
}

function corTransparente(hex, alfa) {
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(hex);
  if (!m) return 'transparent';
  let h = m[1];
  if (h.length === 3) h = h.split('').map((x) => x + x).join('');
  const n = parseInt(h, 16);
  return `rgba(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255}, ${alfa})`;
}

// ---- transport -------------------------------------------------------------------------------

let ultimaPos = 0;

function aoTique(t) {
  ultimaPos = t.pos;
  pico = t.pico || 0;
  est.tocando = t.tocando;
  $('#pos').textContent = t.posTexto;
  posicionarAgulha(t.pos, t.tocando);
  const play = $('#bt-play');
  play.textContent = t.tocando ? '■' : '▶';
  play.classList.toggle('tocando', !!t.tocando);
  pedirQuadro();
}

function cabecalho() {
  const v = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--cab'));
  return Number.isFinite(v) ? v : 196;
}

function posicionarAgulha(casa, seguir) {
  const agulha = document.querySelector('#rolo .agulha');
  const x = (casa / 16) * est.px;
  if (agulha) agulha.style.transform = `translateX(${x}px)`;
  if (!seguir) return;
  const rolo = $('#rolo');
  const visivel = rolo.clientWidth - cabecalho();
  if (x < rolo.scrollLeft || x > rolo.scrollLeft + visivel - 40) rolo.scrollLeft = Math.max(0, x - 40);
}

function pedirQuadro() {
  if (quadroPendente) return;
  quadroPendente = true;
  requestAnimationFrame(quadro);
}

function quadro() {
  quadroPendente = false;
  barraNivel($('#medidor'), pico, 'mestre', false);
  if (!est.tocando) pico = 0;  // after stop the meter falls at its own pace
  let movendo = est.tocando;
  for (const v of quedas.values()) if (v > 0) movendo = true;
  if (movendo) pedirQuadro();
}

// One meter: −48 to 0 dBFS, falling back at most 0.025 of full scale per frame.
function barraNivel(canvas, nivel, chave, vertical) {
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

// ---- wiring --------------------------------------------------------------------------------

const AINDA_NAO = ['bt-ctrl', 'bt-vivo', 'bt-abrir', 'bt-salvar', 'bt-midi', 'bt-stems', 'bt-als', 'bt-dj', 'bt-master', 'bt-ajuda', 'bt-conta'];

function montarTopo() {
  $('#nome').addEventListener('change', (e) => cmd('nome', { texto: e.target.value }));
  $('#bpm').addEventListener('change', async (e) => {
    const r = await cmd('bpm', { valor: e.target.value });
    if (r) e.target.value = String(r.bpm);  // the stored tempo, even while the field has the focus
  });
  $('#raiz').addEventListener('change', (e) => cmd('raiz', { raiz: Number(e.target.value) }));
  $('#modo').addEventListener('change', (e) => cmd('modo', { modo: e.target.value }));
  $('#bt-inicio').addEventListener('click', () => cmd('inicio'));
  $('#bt-play').addEventListener('click', () => cmd('alternar'));
  $('#bt-loop').addEventListener('click', () => cmd('loop'));
  $('#bt-metro').addEventListener('click', () => cmd('metro'));
  $('#bt-gravar').addEventListener('click', () => cmd('gravar'));
  $('#bt-desfazer').addEventListener('click', () => cmd('desfazer'));
  $('#bt-novo').addEventListener('click', () => cmd('novo'));
  $('#bt-demo').addEventListener('click', () => cmd('demo'));
  $('#bt-wav').addEventListener('click', () => cmd('renderizar'));
  for (const id of AINDA_NAO) $('#' + id).addEventListener('click', () => cmd(id.replace('bt-', '')));
  for (const b of $$('.abas button[data-aba]')) b.addEventListener('click', () => cmd('aba', { aba: b.dataset.aba }));
  $('#arq-projeto').addEventListener('change', (e) => { e.target.value = ''; });
  const rolo = $('#rolo');
  rolo.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    const clipe = e.target.closest('.clipe');
    const linha = e.target.closest('.linha.faixa');
    if (clipe && linha) cmd('selecionar', { f: linha.dataset.f, c: clipe.dataset.c });
    else if (linha) cmd('selecionar', { f: linha.dataset.f, c: null });
  });
}

function digitando(alvo) {
  if (!alvo) return false;
  if (alvo.tagName === 'TEXTAREA' || alvo.tagName === 'SELECT' || alvo.isContentEditable) return true;
  if (alvo.tagName !== 'INPUT') return false;
  return !['range', 'checkbox', 'radio', 'button'].includes(alvo.type);
}

function ligarTeclado() {
  window.addEventListener('keydown', (e) => {
    const cmdTecla = e.metaKey || e.ctrlKey;
    const k = e.key.toLowerCase();
    if (cmdTecla && k === 'z') {
      e.preventDefault();
      cmd(e.shiftKey ? 'refazer' : 'desfazer');
      return;
    }
    if (digitando(e.target) || $('#relatorio').open || cmdTecla || e.altKey) return;
    if (e.code === 'Space' || e.key === ' ') {
      e.preventDefault();
      cmd('alternar');
    } else if (e.key === 'Home') {
      e.preventDefault();
      cmd('inicio');
    } else if (k === 'l') {
      cmd('loop');
    } else if (k === 'm') {
      cmd('metro');
    } else if (k === 'r') {
      cmd('gravar');
    }
  });
}

// The scripting handle.
function publicar() {
  const naoPronto = (nome) => () => cmd(nome);
  window.r9uvo = Object.freeze({
    get est() { return est; },
    tocar: (desde) => cmd('tocar', desde === undefined ? {} : { desde }),
    parar: () => cmd('parar'),
    renderizar: () => cmd('renderizar'),
    motor: () => ({ tocando: est.tocando, pos: ultimaPos }),
    abrirEntrada: naoPronto('abrirEntrada'),
    gravadorAtual: () => null,
    loopNaSelecao: naoPronto('loopNaSelecao'),
    tutorial: naoPronto('tutorial'),
    aoMidi: naoPronto('aoMidi'),
    mandarParaDJ: naoPronto('dj'),
    enviarPedido: naoPronto('assistente'),
    invocar: (nome, args) => invocar(nome, args),
  });
}

async function iniciar() {
  montarTopo();
  ligarTeclado();
  // "Baixar o app" stays hidden until there are installers to offer. The hand-off to the DJ app
  // shows only where the DJ app is served beside the program.
  fetch('../dj/index.html', { method: 'HEAD', cache: 'no-store' })
    .then((r) => { if (!r.ok) $('#bt-dj').hidden = true; })
    .catch(() => { $('#bt-dj').hidden = true; });
  // The whole state each time the event stream (re)opens: nothing is missed across a gap.
  ouvir(aoEvento, async () => {
    const e = await cmd('estado');
    if (e) aplicarEstado({ ...e, redesenhar: 'tudo' });
  });
  publicar();
}

iniciar();
