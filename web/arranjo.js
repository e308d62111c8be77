// The arrangement view (#rolo) and the live view (#vivo). Both draw the mirror and send gestures in
// bars; the application decides every rule (overlaps, limits, undo steps) and sends the result back.
import { $, $$, est, el, cmd, corTransparente, emSequencia } from './comum.js';
import { linhaAuto, arrastarAuto } from './mixer.js';

const ZOOM_MIN = 8, ZOOM_MAX = 80;
const TIPOS = { bateria: 'bateria', synth: 'synth', sampler: 'sampler', audio: 'áudio' };
const VOZES_PADRAO = ['kick', 'clap', 'hat', 'aberto', 'perc'];

// The next zoom level: px × 1.3 (or ÷ 1.3) to the nearest whole pixel, 8 to 80.
export function zoom(px, mais) {
  const v = Math.round(mais ? px * 1.3 : px / 1.3);
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, v));
}

// ---- drawing -------------------------------------------------------------------------------

let fundosFeitos = '';  // the section backgrounds of the lanes, as drawn last
let porDesenhar = [];
let jaFeitos = new WeakMap();  // clip record -> its entry {f, c, chave, pista, el, posto, feito}
let visiveisPendente = false;

// A long song has thousands of clips: a clip's element goes into its lane when the clip comes
// within half a screen of the visible span, and its miniature is drawn when it is in view (and
// 400 px beyond each side). Elements stay once placed.
function desenharVisiveis() {
  visiveisPendente = false;
  const rolo = $('#rolo');
  const W = rolo.clientWidth;
  const e0 = rolo.scrollLeft - W / 2, e1 = rolo.scrollLeft + 1.5 * W;
  const x0 = rolo.scrollLeft - 400, x1 = rolo.scrollLeft + W + 400;
  const y0 = rolo.scrollTop - 200, y1 = rolo.scrollTop + rolo.clientHeight + 200;
  const px = est.px;
  for (const m of porDesenhar) {
    if (m.posto || m.c.ini * px > e1 || (m.c.ini + m.c.comp) * px < e0) continue;
    if (!m.el) m.el = clipeHtml(m.f, m.c, m.leg);
    else m.el.classList.toggle('sel', m.c.id === est.sel.c);
    m.pista.append(m.el);
    m.posto = true;
  }
  const alturas = new Map();  // lane -> its top in the view
  for (const m of porDesenhar) {
    if (!m.posto || m.feito || m.c.ini * px > x1 || (m.c.ini + m.c.comp) * px < x0) continue;
    const pista = m.pista;
    let y = alturas.get(pista);
    if (y === undefined) alturas.set(pista, (y = pista.parentElement.offsetTop));
    if (y > y1 || y + 54 < y0) continue;
    m.feito = true;
    const canvas = document.createElement('canvas');
    m.el.insertBefore(canvas, m.el.querySelector('.borda'));
    desenharMiniatura(m.f, m.c, canvas);
  }
}

export function desenharArranjo() {
  const p = est.p;
  const rolo = $('#rolo');
  if (!p) return;
  const px = est.px;
  const larg = p.compassos * px;
  const { scrollLeft, scrollTop } = rolo;
  // Only when it changes: a root property touches the style of the whole page.
  if (document.documentElement.style.getPropertyValue('--px') !== px + 'px') document.documentElement.style.setProperty('--px', px + 'px');
  const cores = est.coresSecoes || {};
  const corSecao = (n) => cores[n] || '#888';
  const arr = el('div', { classe: 'arr', vars: { '--larg': larg + 'px' } });

  const secoes = el('div', { classe: 'pista', estilo: { width: larg + 'px' } });
  p.secoes.forEach((s, i) => secoes.append(el('button', {
    classe: 'secao', 'data-sec': String(i), title: 'Clique para trocar: Intro, Groove, Break, Drop, Outro', texto: s.nome,
    estilo: { left: (s.ini * px + 1) + 'px', width: Math.max(0, s.comp * px - 2) + 'px', background: corSecao(s.nome) },
  })));
  arr.append(el('div', { classe: 'linha linha-secoes' }, el('div', { classe: 'canto', texto: 'Estrutura' }), secoes));

  arr.append(el('div', { classe: 'linha linha-regua' },
    el('div', { classe: 'canto' },
      el('span', { classe: 'tam', texto: p.compassos + ' comp.' }),
      el('button', { classe: 'mini', 'data-a': 'menos', title: 'Tirar 8 compassos do fim', texto: '−8' }),
      el('button', { classe: 'mini', 'data-a': 'mais', title: 'Pôr 8 compassos no fim', texto: '+8' }),
      el('button', { classe: 'mini', 'data-a': 'zoom-', title: 'Afastar', texto: '−' }),
      el('button', { classe: 'mini', 'data-a': 'zoom+', title: 'Aproximar', texto: '+' })),
    regua(p, px, larg)));

  const fundos = p.secoes.map((s) =>
    `left:${s.ini * px + 1}px;width:${Math.max(0, s.comp * px - 2)}px;background:${corTransparente(corSecao(s.nome), 0.045)}`);
  const miniaturas = [];
  for (const f of p.faixas) arr.append(...linhasFaixa(f, fundos, larg, miniaturas));
  arr.append(el('div', { classe: 'linha linha-add' }, el('div', { classe: 'canto' },
    el('button', { 'data-add': 'bateria', texto: '+ Bateria' }),
    el('button', { 'data-add': 'synth', texto: '+ Synth' }),
    el('button', { 'data-add': 'sampler', texto: '+ Sampler' }),
    el('button', { 'data-add': 'audio', texto: '+ Áudio' }))));
  arr.append(el('div', { classe: 'agulha' }));
  rolo.replaceChildren(arr);
  rolo.scrollLeft = scrollLeft;
  rolo.scrollTop = scrollTop;
  desenharSelecao();
  // Miniatures are drawn as their clips come into view: a long song has thousands of clips, and
  // each drawn canvas costs memory and time.
  porDesenhar = miniaturas;
  fundosFeitos = fundos;
  desenharVisiveis();
  posicionarAgulha(est.tocando ? est.posMotor : est.pos, false);
}

// A track's row (and its automation lane's, when open).
function linhasFaixa(f, fundos, larg, miniaturas) {
  const pista = el('div', { classe: 'pista', 'data-f': f.id, estilo: { width: larg + 'px' } });
  for (const estilo of fundos) {
    const d = document.createElement('div');
    d.className = 'fundo-secao';
    d.style.cssText = estilo;
    pista.append(d);
  }
  for (const c of f.clipes) {
    // A clip record the mirror did not replace is the same clip: its element (and its drawn
    // miniature) is kept when nothing it shows changed.
    const leg = legenda(f, c);
    const chave = `${est.px}|${f.cor}|${f.tipo}|${leg}|${c.amostra && est.ondas[c.amostra] ? 1 : 0}|${f.tipo === 'audio' ? est.p.bpm : ''}`;
    let m = jaFeitos.get(c);
    if (!m || m.chave !== chave) {
      m = { f, c, leg, chave, el: null, feito: false };
      jaFeitos.set(c, m);
    } else if (m.el) {
      m.el.classList.remove('arrastando');
    }
    m.f = f;
    m.pista = pista;
    m.posto = false;  // placed by desenharVisiveis
    miniaturas.push(m);
  }
  const linhas = [el('div', { classe: 'linha faixa' + (f.id === est.sel.f ? ' sel' : ''), 'data-f': f.id, vars: { '--cor': f.cor } },
    el('div', { classe: 'canto' }, cabecalhoFaixa(f)), pista)];
  if (f.autoAberta) {
    const auto = linhaAuto(f);
    if (auto) linhas.push(auto);
  }
  return linhas;
}

// Rebuilds the rows of track i alone (a change inside one track). False when the whole view must
// be rebuilt instead.
export function redesenharFaixa(i) {
  const f = est.p && est.p.faixas[i];
  const velha = f && $(`#rolo .linha.faixa[data-f="${CSS.escape(f.id)}"]`);
  if (!velha || !fundosFeitos) return false;
  const larg = est.p.compassos * est.px;
  if (velha.querySelector('.pista').style.width !== larg + 'px') return false;
  const miniaturas = [];
  const novas = linhasFaixa(f, fundosFeitos, larg, miniaturas);
  const seguinte = velha.nextElementSibling;
  if (seguinte && seguinte.classList.contains('auto-linha')) seguinte.remove();
  velha.replaceWith(...novas);
  porDesenhar = porDesenhar.filter((m) => m.f.id !== f.id).concat(miniaturas);
  desenharVisiveis();
  return true;
}

let reguaFeita = null;  // {chave, el}

function regua(p, px, larg) {
  const chave = `${p.compassos}|${px}|${p.loop.ini}|${p.loop.fim}|${p.loop.ligado}`;
  if (reguaFeita && reguaFeita.chave === chave) return reguaFeita.el;
  const r = el('div', { classe: 'pista regua', estilo: { width: larg + 'px' } });
  reguaFeita = { chave, el: r };
  r.append(el('div', {
    classe: 'loop-faixa' + (p.loop.ligado ? ' ligado' : ''),
    estilo: { left: p.loop.ini * px + 'px', width: (p.loop.fim - p.loop.ini) * px + 'px' },
  }));
  const partes = [];
  const div = (classe, left, texto) => {
    const d = document.createElement('div');
    d.className = classe;
    d.style.left = left + 'px';
    if (texto) d.textContent = texto;
    partes.push(d);
  };
  for (let b = 0; b <= p.compassos; b++) {
    const frase = b % 8 === 0;
    div(frase ? 'tique frase' : 'tique', b * px);
    if (b < p.compassos && (frase || px >= 22 || b % 4 === 0)) div(frase ? 'num frase' : 'num', b * px, String(b + 1));
  }
  r.append(...partes);
  return r;
}

function cabecalhoFaixa(f) {
  const n = (f.efeitos || []).length;
  let titulo = TIPOS[f.tipo] || f.tipo;
  if (f.duck) titulo += ', bombeia no kick';
  if (n) titulo += `, ${n} efeito(s)`;
  const bt = (classe, a, face, title, on) => el('button', { classe: classe + (on ? ' on' : ''), 'data-a': a, title, texto: face });
  return el('div', { classe: 'faixa-cab', title: titulo },
    el('span', { classe: 'tarja' }),
    el('div', { classe: 'cab-corpo' },
      el('input', { classe: 'nome', type: 'text', value: f.nome, 'aria-label': 'Nome da faixa', spellcheck: 'false', autocomplete: 'off' }),
      el('div', { classe: 'linha2' },
        el('span', { classe: 'botoes' },
          bt('m', 'mudo', 'M', 'Mudo', f.mudo),
          bt('s', 'solo', 'S', 'Solo', f.solo),
          bt('a', 'auto', 'A', 'Automação: desenhar volume, filtro e efeitos ao longo da música', f.autoAberta),
          f.tipo === 'audio' ? bt('r', 'armar', '●', 'Armar para gravar nesta faixa (com o ● de cima ligado)', f.armada) : null,
          bt('x', 'apagar', '×', 'Apagar faixa', false)),
        el('input', { type: 'range', 'data-a': 'vol', min: '0', max: '1', step: '0.01', value: String(f.vol), 'aria-label': `Volume de ${f.nome}` }))));
}

function legenda(f, c) {
  if (f.tipo === 'audio') {
    const a = c.amostra && est.amostras && est.amostras[c.amostra];
    return a && a.audio ? a.nome : 'áudio faltando';
  }
  if (f.tipo === 'bateria') return 'batida';
  return f.nome;
}

// A clip's element: a long song has thousands, so it is built by hand (the canvas of its
// miniature comes when it is in view).
function clipeHtml(f, c, leg) {
  const px = est.px;
  const e = document.createElement('div');
  e.className = c.id === est.sel.c ? 'clipe sel' : 'clipe';
  e.dataset.c = c.id;
  e.style.cssText = `left:${c.ini * px}px;width:${c.comp * px}px`;
  const r = document.createElement('span');
  r.className = 'rotulo';
  r.textContent = leg;
  const b = document.createElement('div');
  b.className = 'borda';
  e.append(r, b);
  return e;
}

// The clip's miniature, in the track colour, drawn at twice its logical size.
export function desenharMiniatura(f, c, canvas) {
  if (!canvas) return;
  const px = est.px;
  const W = Math.max(1, c.comp * px), H = 34;
  const escala = Math.min(2, 16000 / W);  // a canvas has a largest size
  canvas.width = Math.max(1, Math.round(W * escala));
  canvas.height = H * 2;
  canvas.style.width = W + 'px';
  const g = canvas.getContext('2d');
  g.setTransform(escala, 0, 0, 2, 0, 0);
  g.clearRect(0, 0, W, H);
  g.fillStyle = f.cor;
  const casa = px / 16;
  if (f.tipo === 'bateria' && c.padrao) {
    const vozes = (est.vozes || []).map((v) => v.id);
    const ordem = vozes.length ? vozes : VOZES_PADRAO;
    const alt = H / ordem.length;
    const casas = c.comp * 16;
    ordem.forEach((v, i) => {
      const linha = c.padrao[v];
      if (!linha) return;
      for (let k = 0; k < casas; k++) {
        const s = linha[k % 16];
        if (!s) continue;
        g.globalAlpha = s === 1 ? 0.95 : 0.45;
        g.fillRect(k * casa, i * alt + 1, Math.max(1, casa - 0.5), alt - 2);
      }
    });
  } else if ((f.tipo === 'synth' || f.tipo === 'sampler') && c.notas && c.notas.length) {
    let lo = 127, hi = 0;
    for (const n of c.notas) { lo = Math.min(lo, n.p); hi = Math.max(hi, n.p); }
    lo -= 1; hi += 1;
    const alt = H / (hi - lo + 1);
    const T = (c.len || Math.min(4, c.comp)) * 16;
    const casas = c.comp * 16;
    g.globalAlpha = 0.9;
    for (let rep = 0; rep < casas; rep += T) {
      for (const n of c.notas) {
        const t = rep + n.t;
        if (t >= casas) continue;
        const w = Math.max(1, Math.min(n.d, casas - t) * casa - 0.5);
        g.fillRect(t * casa, (hi + 1 - n.p) * alt, w, Math.max(1.5, alt - 0.5));
      }
    }
  } else if (f.tipo === 'audio') {
    const onda = c.amostra && est.ondas[c.amostra];
    if (!onda || !onda.picos || !onda.picos.length) return;
    const seg = onda.seg;
    const segCompasso = 240 / est.p.bpm;
    const r = c.ajustar && c.bpmOrig ? est.p.bpm / c.bpmOrig : 1;
    const n = onda.picos.length;
    g.globalAlpha = 0.85;
    for (let x = 0; x < W; x++) {
      let s = (c.offset || 0) + (x / px) * segCompasso * r;
      if (c.repetir && seg > 0) s %= seg;
      else if (s >= seg) break;
      const v = onda.picos[Math.min(n - 1, Math.floor((s / seg) * n))] || 0;
      const h = Math.max(0.5, v * 32);
      g.fillRect(x, (H - h) / 2, 1, h);
    }
  }
  g.globalAlpha = 1;
}

// Redraws one clip's miniature only (when it is drawn at all).
export function redesenharClipe(c) {
  const m = porDesenhar.find((x) => x.c.id === c.id);
  if (!m || !m.el) return;
  m.c = c;
  const canvas = m.el.querySelector('canvas');
  if (canvas) desenharMiniatura(m.f, c, canvas);
}

// Moves the `sel` marks to the current selection, without rebuilding.
export function marcarSelecao() {
  for (const l of $$('#rolo .linha.faixa')) l.classList.toggle('sel', l.dataset.f === est.sel.f);
  for (const c of $$('#rolo .clipe')) c.classList.toggle('sel', c.dataset.c === est.sel.c);
}

// The time selection overlay.
export function desenharSelecao() {
  const arr = $('#rolo .arr');
  if (!arr) return;
  let s = arr.querySelector('.selecao-tempo');
  if (!est.selecao) {
    if (s) s.remove();
    return;
  }
  if (!s) {
    s = el('div', { classe: 'selecao-tempo' });
    arr.append(s);
  }
  s.style.left = `calc(var(--cab) + ${est.selecao.ini * est.px}px)`;
  s.style.width = (est.selecao.fim - est.selecao.ini) * est.px + 'px';
}

function cabecalho() {
  const v = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--cab'));
  return Number.isFinite(v) ? v : 196;
}

export function posicionarAgulha(casa, seguir) {
  const agulha = document.querySelector('#rolo .agulha');
  const x = (casa / 16) * est.px;
  if (agulha) agulha.style.transform = `translateX(${x}px)`;
  if (!seguir || est.vivo) return;
  const rolo = $('#rolo');
  const visivel = rolo.clientWidth - cabecalho();
  if (x < rolo.scrollLeft || x > rolo.scrollLeft + visivel - 40) rolo.scrollLeft = Math.max(0, x - 40);
}

// ---- pointer geometry ------------------------------------------------------------------------

// Fractional bar under the pointer on a lane or the ruler, clamped to the song. A drag measures
// from where the lane was when it began: redraws replace the element meanwhile.
function compassoEm(e, pista) {
  return compassoX(e, pista.getBoundingClientRect().left);
}

function compassoX(e, esquerda) {
  return Math.min(est.p.compassos, Math.max(0, (e.clientX - esquerda) / est.px));
}

// Pointer move and up on the whole window for one drag; the listeners go on release.
function arrastar(mover, soltar) {
  const m = (e) => mover(e);
  const u = (e) => {
    window.removeEventListener('pointermove', m);
    window.removeEventListener('pointerup', u);
    window.removeEventListener('pointercancel', u);
    soltar(e);
  };
  window.addEventListener('pointermove', m);
  window.addEventListener('pointerup', u);
  window.addEventListener('pointercancel', u);
}

function selecionar(f, c) {
  est.sel = { f, c };
  marcarSelecao();
  cmd('selecionar', { f, c });
}

// Clip drag: move (or Alt-copy) by the body, resize by the right-edge handle; one command on release.
function arrastarClipe(e, clipeEl, linha) {
  const f = est.p.faixas.find((x) => x.id === linha.dataset.f);
  const c = f && f.clipes.find((x) => x.id === clipeEl.dataset.c);
  if (!c) return;
  selecionar(f.id, c.id);
  const esticar = !!e.target.closest('.borda');
  const copiar = e.altKey && !esticar;
  const x0 = e.clientX;
  const px = est.px;
  let d = 0, mudou = false, fantasma = null;
  const alvo = () => fantasma || clipeEl;
  arrastar((ev) => {
    const nd = Math.round((ev.clientX - x0) / px);
    if (nd === 0 && !mudou) return;
    if (!mudou) {
      mudou = true;
      clipeEl.classList.add('arrastando');
      if (copiar) {
        fantasma = clipeEl.cloneNode(true);
        fantasma.classList.add('fantasma');
        fantasma.removeAttribute('data-c');
        const cv = clipeEl.querySelector('canvas');
        const cvf = fantasma.querySelector('canvas');
        if (cv && cvf) cvf.getContext('2d').drawImage(cv, 0, 0);
        clipeEl.parentElement.append(fantasma);
      }
    }
    d = nd;
    // Where the application will put it (it clamps the same way); the element just follows.
    if (esticar) {
      const comp = Math.min(Math.max(1, c.comp + d), est.p.compassos - c.ini);
      clipeEl.style.width = comp * px + 'px';
    } else {
      const ini = Math.min(Math.max(0, c.ini + d), est.p.compassos - c.comp);
      alvo().style.left = ini * px + 'px';
    }
  }, async () => {
    if (fantasma) fantasma.remove();
    clipeEl.classList.remove('arrastando');
    if (!mudou) return;
    const r = await cmd('arrastarClipe', { f: f.id, c: c.id, modo: esticar ? 'esticar' : 'mover', d, copiar });
    if (!r) desenharArranjo();
  });
}

// A drag on a lane selects a span of whole bars; a click locates the playhead.
function selecionarTempo(e, pista) {
  const esquerda = pista.getBoundingClientRect().left;
  const b0 = compassoX(e, esquerda);
  const seq = emSequencia();
  let moveu = false;
  arrastar((ev) => {
    const b1 = compassoX(ev, esquerda);
    if (!moveu && Math.abs(b1 - b0) < 0.4) return;
    moveu = true;
    seq.mover('selecaoTempo', { b0, b1 }).then((s) => {
      if (s && moveu) {
        est.selecao = s;
        desenharSelecao();
      }
    });
  }, (ev) => {
    seq.enviar('selecaoSoltar', { moveu, b: moveu ? compassoX(ev, esquerda) : b0 });
  });
}

// A drag on the ruler: grabs the loop band (edges or whole) within 6 px, or draws a new loop.
function arrastarRegua(e, pista) {
  const p = est.p;
  const px = est.px;
  const r = pista.getBoundingClientRect();
  const x = e.clientX - r.left;
  const b0 = compassoX(e, r.left);
  const { ini: ini0, fim: fim0 } = p.loop;
  let modo = 'novo';
  if (fim0 > ini0 && x >= ini0 * px - 6 && x <= fim0 * px + 6) {
    if (Math.abs(x - ini0 * px) <= 6) modo = 'ini';
    else if (Math.abs(x - fim0 * px) <= 6) modo = 'fim';
    else modo = 'banda';
  }
  const seq = emSequencia();
  let mudou = false;
  let ultimo = null;
  arrastar((ev) => {
    const b1 = compassoX(ev, r.left);
    if (modo === 'novo') {
      if (!mudou && Math.abs(b1 - b0) < 0.5) return;
    } else if (Math.round(b1 - b0) === 0 && !mudou) {
      return;
    }
    const chave = modo === 'novo' ? `${Math.floor(Math.min(b0, b1))}:${Math.ceil(Math.max(b0, b1))}` : String(Math.round(b1 - b0));
    if (chave === ultimo) return;
    ultimo = chave;
    mudou = true;
    seq.mover('reguaArrastar', { modo, b0, b1, ini0, fim0 });
  }, () => {
    if (!mudou && modo !== 'novo' && modo !== 'banda') return;  // an edge grabbed and let go
    seq.enviar('reguaSoltar', { mudou, b: b0 });
  });
}

// ---- behaviour -----------------------------------------------------------------------------

export function ligarArranjo() {
  const rolo = $('#rolo');
  rolo.addEventListener('scroll', () => {
    if (visiveisPendente) return;
    visiveisPendente = true;
    requestAnimationFrame(desenharVisiveis);
  }, { passive: true });
  rolo.addEventListener('pointerdown', (e) => {
    if (e.button !== 0 || !est.p) return;
    if (arrastarAuto(e)) return;
    const t = e.target;
    const secao = t.closest('.secao');
    if (secao) {
      cmd('secao', { i: Number(secao.dataset.sec) });
      return;
    }
    const regua = t.closest('.regua');
    if (regua) {
      e.preventDefault();
      arrastarRegua(e, regua);
      return;
    }
    const linha = t.closest('.linha.faixa');
    if (!linha) return;
    const clipe = t.closest('.clipe');
    if (clipe) {
      e.preventDefault();
      arrastarClipe(e, clipe, linha);
      return;
    }
    const pista = t.closest('.pista');
    if (pista) {
      e.preventDefault();
      selecionar(linha.dataset.f, null);
      selecionarTempo(e, pista);
      return;
    }
    if (t.closest('.faixa-cab') && !t.closest('input, button')) selecionar(linha.dataset.f, null);
  });

  rolo.addEventListener('dblclick', async (e) => {
    const pista = e.target.closest('.linha.faixa .pista');
    if (!pista || e.target.closest('.clipe') || !est.p) return;
    const r = await cmd('clipeNovo', { f: pista.dataset.f, compasso: Math.floor(compassoEm(e, pista)) });
    if (r && r.escolherAudio) $('#arq-audio').click();
  });

  rolo.addEventListener('click', async (e) => {
    const add = e.target.closest('[data-add]');
    if (add) {
      const r = await cmd('faixaNova', { tipo: add.dataset.add });
      if (r && r.escolherAudio) $('#arq-audio').click();
      return;
    }
    const b = e.target.closest('button[data-a]');
    if (!b) return;
    const a = b.dataset.a;
    const linha = b.closest('.linha.faixa');
    if (a === 'zoom+' || a === 'zoom-') {
      est.px = zoom(est.px, a === 'zoom+');
      desenharArranjo();
    } else if (a === 'mais' || a === 'menos') {
      cmd('compassos', { acao: a });
    } else if (linha && (a === 'mudo' || a === 'solo' || a === 'auto' || a === 'armar')) {
      cmd('faixaAlternar', { f: linha.dataset.f, campo: a });
    } else if (linha && a === 'apagar') {
      cmd('faixaApagar', { f: linha.dataset.f });
    }
  });

  const volume = emSequencia();
  rolo.addEventListener('change', (e) => {
    const linha = e.target.closest('.linha.faixa');
    if (!linha) return;
    if (e.target.classList.contains('nome')) cmd('faixaNome', { f: linha.dataset.f, texto: e.target.value });
    else if (e.target.dataset.a === 'vol') volume.enviar('deslizarFim');
  });
  rolo.addEventListener('input', (e) => {
    const linha = e.target.closest('.linha.faixa');
    if (!linha || e.target.dataset.a !== 'vol') return;
    const i = est.p.faixas.findIndex((f) => f.id === linha.dataset.f);
    if (i >= 0) volume.mover('deslizar', { caminho: `/faixas/${i}/vol`, valor: Number(e.target.value) });
  });
  rolo.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target.classList.contains('nome')) e.target.blur();
  });

  ligarVivo();
}

// ---- the live view ---------------------------------------------------------------------------

const MAX_SLOTS = 12;
let vivoFoto = '';

function nomeSlot(f, c) {
  if (c.nome) return c.nome;
  if (f.tipo === 'audio') {
    const a = c.amostra && est.amostras && est.amostras[c.amostra];
    return a ? a.nome : 'áudio';
  }
  if (f.tipo === 'bateria') return 'Batida';
  return `${(c.notas || []).length} notas`;
}

function fotoVivo() {
  const v = est.vivoMotor || { tocando: {}, fila: {} };
  return JSON.stringify([Object.entries(v.tocando).map(([f, t]) => [f, t.id]), v.fila]);
}

export function desenharVivo() {
  const p = est.p;
  const vivo = $('#vivo');
  if (!p) return;
  const v = est.vivoMotor || { tocando: {}, fila: {} };
  vivoFoto = fotoVivo();
  const maior = Math.max(0, ...p.faixas.map((f) => (f.vivo || []).length));
  const linhas = Math.min(MAX_SLOTS, Math.max(4, maior + 1));
  const grade = el('div', { classe: 'v-grade', vars: { '--cols': String(p.faixas.length) } });
  const gravando = est.midi && est.midi.gravando;
  grade.append(gravando ? el('div', { classe: 'v-canto v-rec', texto: '● vira arranjo' }) : el('div', { classe: 'v-canto', texto: 'Cenas' }));
  for (const f of p.faixas) grade.append(el('div', { classe: 'v-cab', vars: { '--cor': f.cor } }, el('b', { texto: f.nome })));
  for (let i = 0; i < linhas; i++) {
    grade.append(el('button', {
      classe: 'v-cena', 'data-cena': String(i), texto: `▶ ${i + 1}`,
      title: i < 9 ? `Lançar a cena ${i + 1} (tecla ${i + 1})` : `Lançar a cena ${i + 1}`,
    }));
    for (const f of p.faixas) {
      const c = (f.vivo || [])[i];
      if (!c) {
        grade.append(el('div', { classe: 'v-vazio', 'data-f': f.id, 'data-i': String(i), title: 'Clique duas vezes para criar um clipe' }));
        continue;
      }
      const toca = v.tocando[f.id] && v.tocando[f.id].id === c.id;
      const fila = Object.prototype.hasOwnProperty.call(v.fila, f.id) && v.fila[f.id] === c.id;
      let classe = 'v-slot';
      if (toca) classe += ' tocando';
      if (fila) classe += ' fila';
      if (est.sel.c === c.id) classe += ' sel';
      grade.append(el('div', { classe, 'data-f': f.id, 'data-i': String(i), 'data-c': c.id, vars: { '--cor': f.cor } },
        el('button', { 'data-lanca': '', title: 'Lançar', texto: '▶' }),
        el('div', { classe: 'v-nome', 'data-ver': '' }, el('span', { texto: nomeSlot(f, c) }), el('small', { texto: `${c.comp} comp.` })),
        el('div', { classe: 'v-prog' }, el('i'))));
    }
  }
  grade.append(el('button', { classe: 'v-cena v-parar-tudo', title: 'Parar todas as faixas no próximo compasso', texto: '■ tudo' }));
  for (const f of p.faixas) {
    const fila = Object.prototype.hasOwnProperty.call(v.fila, f.id) && v.fila[f.id] === null;
    grade.append(el('button', { classe: 'v-parar' + (fila ? ' fila' : ''), 'data-parar': f.id, title: 'Parar esta faixa no próximo compasso', texto: '■' }));
  }
  vivo.replaceChildren(grade, el('p', {
    classe: 'v-dica',
    texto: 'Clique ▶ para lançar no próximo compasso · clique no nome para editar embaixo · ● ligado grava o que você tocar no arranjo · Tab volta ao arranjo',
  }));
  atualizarProgresso(est.posMotor);
}

function atualizarProgresso(pos) {
  const v = est.vivoMotor;
  if (!v || !est.p) return;
  for (const s of $$('#vivo .v-slot.tocando')) {
    const f = est.p.faixas.find((x) => x.id === s.dataset.f);
    const c = f && (f.vivo || []).find((x) => x && x.id === s.dataset.c);
    const t = v.tocando[s.dataset.f];
    if (!c || !t) continue;
    const casas = c.comp * 16;
    const fr = (((pos - t.desde) % casas) + casas) % casas / casas;
    s.querySelector('.v-prog i').style.width = (fr * 100).toFixed(2) + '%';
  }
}

// Per animation frame: the grid follows the engine's launches; progress bars and the beat ring.
export function quadroArranjo(pos, tocando) {
  if (!est.vivo) return;
  if (fotoVivo() !== vivoFoto) desenharVivo();
  atualizarProgresso(pos);
  $('#vivo').classList.toggle('batida', !!tocando && Math.floor(pos) % 4 < 1);
}

function ligarVivo() {
  const vivo = $('#vivo');
  vivo.addEventListener('click', (e) => {
    const t = e.target;
    const lanca = t.closest('[data-lanca]');
    const slot = t.closest('.v-slot');
    if (lanca && slot) {
      cmd('lancarSlot', { f: slot.dataset.f, i: Number(slot.dataset.i) });
      return;
    }
    if (t.closest('[data-ver]') && slot) {
      cmd('selecionar', { f: slot.dataset.f, c: slot.dataset.c });
      return;
    }
    const parar = t.closest('[data-parar]');
    if (parar) {
      cmd('lancarSlot', { f: parar.dataset.parar, i: null });
      return;
    }
    if (t.closest('.v-parar-tudo')) {
      cmd('pararTudo');
      return;
    }
    const cena = t.closest('[data-cena]');
    if (cena) cmd('lancarCena', { i: Number(cena.dataset.cena) });
  });
  vivo.addEventListener('dblclick', (e) => {
    const v = e.target.closest('.v-vazio');
    if (v) cmd('criarSlot', { f: v.dataset.f, i: Number(v.dataset.i) });
  });
}

// ---- the first-start tutorial ----------------------------------------------------------------

const PASSOS_TUTORIAL = [
  { alvo: null, titulo: 'Bem-vinda, bem-vindo à R9 URA', texto: 'Em dois minutos você faz a primeira batida. É tudo pensado para quem é DJ.' },
  { alvo: '#bt-play', titulo: 'Toque a demo', texto: 'Aperte o play ou a barra de espaço. A linha verde mostra onde a música está.' },
  { alvo: '.linha-secoes', titulo: 'A faixa em frases de 8', texto: 'Igual você conta no set: Intro, Groove, Break, Drop e Outro. Clique numa frase para trocar o nome.' },
  { alvo: '.linha.faixa .clipe', titulo: 'Clipes', texto: 'Clique num clipe para editar embaixo. Arraste para mover, puxe a borda para esticar. Duas vezes na faixa vazia cria um.' },
  { alvo: '.abas', titulo: 'Editor, Mixer e Efeitos', texto: 'No Editor você mexe nas notas. No Mixer, volume e pan. Em Efeitos: EQ, compressor, filtro, delay, reverb e mais.' },
  { alvo: '.lcd-tom', titulo: 'Tom e Camelot', texto: 'A faixa tem tom. Trocou aqui, as notas vão junto. O código Camelot é o mesmo da roda que você usa para mixar.' },
  { alvo: '#bt-wav', titulo: 'Pronto para o CDJ', texto: 'Exportar WAV gera o arquivo com BPM e tom no nome e confere se intro e outro estão limpos para mixar.' },
];

export function tutorial(n = 0) {
  for (const x of $$('.tut, .tut-luz')) x.remove();
  if (n >= PASSOS_TUTORIAL.length) {
    cmd('tutorialFeito');
    return;
  }
  const passo = PASSOS_TUTORIAL[n];
  const ultimo = n === PASSOS_TUTORIAL.length - 1;
  const caixa = el('div', { classe: 'tut', role: 'dialog', 'aria-label': passo.titulo },
    el('small', { classe: 'tut-conta', texto: `${n + 1} de ${PASSOS_TUTORIAL.length}` }),
    el('h3', { texto: passo.titulo }),
    el('p', { texto: passo.texto }),
    el('div', { classe: 'tut-botoes' },
      el('button', { classe: 'bt-txt', 'data-t': 'pular', texto: 'Pular' }),
      el('button', { classe: 'bt-txt forte', 'data-t': 'ir', texto: ultimo ? 'Começar' : 'Próximo' })));
  const alvo = passo.alvo && document.querySelector(passo.alvo);
  document.body.append(caixa);
  if (alvo) {
    // The target lit, the rest darkened; the box under it when there is room, else above.
    const r = alvo.getBoundingClientRect();
    document.body.append(el('div', { classe: 'tut-luz', estilo: {
      left: r.left - 6 + 'px', top: r.top - 6 + 'px', width: r.width + 12 + 'px', height: r.height + 12 + 'px',
    } }));
    caixa.style.left = Math.max(12, Math.min(r.left, window.innerWidth - 352)) + 'px';
    caixa.style.top = (r.bottom + 220 <= window.innerHeight ? r.bottom + 14 : Math.max(12, r.top - 14 - caixa.offsetHeight)) + 'px';
  } else {
    caixa.classList.add('meio');
    document.body.append(el('div', { classe: 'tut-luz meio' }));
  }
  caixa.addEventListener('click', (e) => {
    const b = e.target.closest('[data-t]');
    if (!b) return;
    tutorial(b.dataset.t === 'pular' ? PASSOS_TUTORIAL.length : n + 1);
  });
}

