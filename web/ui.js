// The screen: draws the mirror of the application's state and sends the user's gestures as
// commands. It never decides a rule: every change comes back from the application as an event.
import { invocar, ouvir, enderecoBaixar } from './ponte.js';
import { $, $$, est, el, aviso, cmd, quedas, barraNivel } from './comum.js';
import { desenharArranjo, ligarArranjo, posicionarAgulha, quadroArranjo, desenharVivo, marcarSelecao, desenharSelecao, tutorial, redesenharFaixa } from './arranjo.js';
import { desenharEditor, ligarEditor, quadroEditor } from './editor.js';
import { desenharMixer, desenharEfeitos, ligarMixer, quadroMixer } from './mixer.js';

let pico = 0;            // master level of the last tick
let picos = {};          // each track's level of the last tick
let quadroPendente = false;

// ---- the mirror ----------------------------------------------------------------------------

function aplicarEstado(e) {
  const redesenhar = e.redesenhar;
  for (const [k, v] of Object.entries(e)) if (!['redesenhar', 'pFaixa', 'pTopo', 'pClipe', 'ondas'].includes(k)) est[k] = v;
  if (e.ondas) Object.assign(est.ondas, e.ondas);
  if (e.pClipe && est.p) est.p.faixas[e.pClipe.i].clipes[e.pClipe.k] = e.pClipe.c;
  // A change inside one track, or outside the tracks, comes as that part alone.
  if (e.pFaixa && est.p) est.p.faixas[e.pFaixa.i] = e.pFaixa.f;
  if (e.pTopo && est.p) est.p = { ...e.pTopo, faixas: est.p.faixas };
  if (!est.tocando) posicionarAgulha(est.pos, false);
  const umaFaixa = e.pFaixa ? e.pFaixa.i : e.pClipe ? e.pClipe.i : null;
  if (redesenhar === 'tudo' && umaFaixa !== null && !est.vivo && redesenharFaixa(umaFaixa)) {
    // Only one track changed: its rows alone are rebuilt.
    marcarSelecao();
    desenharTopo();
    desenharPainel();
  } else if (redesenhar === 'tudo') tudo();
  else if (redesenhar === 'topo') desenharTopo();
  else if (redesenhar === 'painel') desenharPainel();
  else if (redesenhar === 'sel') {
    if (est.vivo) desenharVivo();
    else marcarSelecao();
    desenharPainel();
  } else if (redesenhar === 'selecao') desenharSelecao();
  else desenharTopo();  // cheap, and keeps the title, undo state and switches true
  pedirQuadro();
}

function aoEvento({ evento, dados }) {
  if (evento === 'estado') aplicarEstado(dados);
  else if (evento === 'aviso') aviso(dados.texto, dados.ms);
  else if (evento === 'tique') aoTique(dados);
  else if (evento === 'renderizado') baixar(dados.arquivo, dados.nome);
  else if (evento === 'onda') est.ondas[dados.id] = dados;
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
    desenharVivo();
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
  $('#bt-vivo').classList.toggle('ligado', !!est.vivo);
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
  if (est.aba === 'editor') desenharEditor();
  else if (est.aba === 'mixer') desenharMixer();
  else if (est.aba === 'efeitos') desenharEfeitos();
  pedirQuadro();
}

// ---- transport -------------------------------------------------------------------------------


function aoTique(t) {
  pico = t.pico || 0;
  picos = t.picos || {};
  est.posMotor = t.pos;
  if (t.aoVivo) est.vivoMotor = t.aoVivo;
  est.tocando = t.tocando;
  $('#pos').textContent = t.posTexto;
  posicionarAgulha(t.pos, t.tocando);
  const play = $('#bt-play');
  play.textContent = t.tocando ? '■' : '▶';
  play.classList.toggle('tocando', !!t.tocando);
  pedirQuadro();
}

function pedirQuadro() {
  if (quadroPendente) return;
  quadroPendente = true;
  requestAnimationFrame(quadro);
}

function quadro() {
  quadroPendente = false;
  barraNivel($('#medidor'), pico, 'mestre', false);
  quadroArranjo(est.posMotor, est.tocando);
  quadroEditor(est.posMotor, est.tocando);
  if (est.aba === 'mixer') quadroMixer(picos, pico);
  if (!est.tocando) { pico = 0; picos = {}; }  // after stop the meters fall at their own pace
  let movendo = est.tocando;
  for (const v of quedas.values()) if (v > 0) movendo = true;
  if (movendo) pedirQuadro();
}

// ---- wiring --------------------------------------------------------------------------------

const AINDA_NAO = ['bt-ctrl', 'bt-abrir', 'bt-salvar', 'bt-midi', 'bt-stems', 'bt-als', 'bt-dj', 'bt-master', 'bt-conta'];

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
  $('#bt-vivo').addEventListener('click', () => cmd('vivo'));
  $('#bt-ajuda').addEventListener('click', () => tutorial(0));
  $('#arq-audio').addEventListener('change', (e) => {
    if (e.target.files.length) cmd('importarAudio');
    e.target.value = '';
  });
  for (const id of AINDA_NAO) $('#' + id).addEventListener('click', () => cmd(id.replace('bt-', '')));
  for (const b of $$('.abas button[data-aba]')) b.addEventListener('click', () => cmd('aba', { aba: b.dataset.aba }));
  $('#arq-projeto').addEventListener('change', (e) => { e.target.value = ''; });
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
    if (cmdTecla && k === 'l') {
      e.preventDefault();
      cmd('loopNaSelecao');
      return;
    }
    if (digitando(e.target) || $('#relatorio').open) return;
    if (cmdTecla && k === 'd') {
      if (!est.sel.c) return;
      e.preventDefault();
      cmd('duplicarClipe');
      return;
    }
    if (cmdTecla || e.altKey) return;
    if (e.key === 'Tab') {
      e.preventDefault();
      cmd('vivo');
      return;
    }
    if (est.vivo && /^[1-9]$/.test(e.key)) {
      cmd('lancarCena', { i: Number(e.key) - 1 });
      return;
    }
    if (e.key === 'Escape' && est.selecao) {
      cmd('selecaoLimpar');
      return;
    }
    if ((e.key === 'Delete' || e.key === 'Backspace') && est.sel.c) {
      e.preventDefault();
      cmd('apagarClipe');
      return;
    }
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
    motor: () => ({ tocando: est.tocando, pos: est.posMotor }),
    abrirEntrada: naoPronto('abrirEntrada'),
    gravadorAtual: () => null,
    loopNaSelecao: () => cmd('loopNaSelecao'),
    tutorial: (n) => tutorial(n || 0),
    aoMidi: naoPronto('aoMidi'),
    mandarParaDJ: naoPronto('dj'),
    enviarPedido: naoPronto('assistente'),
    invocar: (nome, args) => invocar(nome, args),
  });
}

async function iniciar() {
  montarTopo();
  ligarArranjo();
  ligarEditor();
  ligarMixer();
  ligarTeclado();
  // "Baixar o app" stays hidden until there are installers to offer. The hand-off to the DJ app
  // shows only where the DJ app is served beside the program.
  fetch('../dj/index.html', { method: 'HEAD', cache: 'no-store' })
    .then((r) => { if (!r.ok) $('#bt-dj').hidden = true; })
    .catch(() => { $('#bt-dj').hidden = true; });
  // The whole state each time the event stream (re)opens: nothing is missed across a gap.
  let primeiro = true;
  ouvir(aoEvento, async () => {
    const e = await cmd('estado');
    if (e) aplicarEstado({ ...e, redesenhar: 'tudo' });
    // The tutorial opens on a first start (until it is finished or skipped).
    if (e && primeiro && e.tutorial) tutorial(0);
    primeiro = false;
  });
  publicar();
}

iniciar();
