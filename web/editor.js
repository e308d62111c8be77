// The clip editor tab (#editor): device panels, step sequencer, piano roll, waveforms. It draws the
// mirror and sends musical units (casa, pitch, value); the rules are the application's.
import { $, est, el, cmd, faixaSel, clipeSel, emOrdem } from './comum.js';

const CASA = 18;   // px per casa in the roll
const LINHA = 16;  // px per row
const QUADROS = ['seno', 'quente', 'serra', 'quadrada', 'oca', 'digital', 'vogal', 'sino'];

// Commands of one gesture (a drag, a slider) go in order, one after the other.

// ---- formatting --------------------------------------------------------------------------------

export function formatar(k, v) {
  const x = Number(v);
  switch (k) {
    case 'vol': case 'rev': case 'eco': case 'duck': case 'nivel': case 'sub':
      return String(Math.round(x * 100));
    case 'pan':
      return x === 0 ? 'C' : (x < 0 ? 'E' : 'D') + Math.round(Math.abs(x) * 100);
    case 'swing': return x + '%';
    case 'tom': case 'transpor': return x > 0 ? '+' + x : String(x);
    case 'corte': return x + 'Hz';
    case 'decai': case 'solta': return x.toFixed(2);
    case 'ataque': return x.toFixed(3);
    case 'ini': case 'fim': return Math.round(x * 100) + '%';
    case 'pos': return QUADROS[Math.min(7, Math.max(0, Math.round(x * 7)))];
    default: return String(v);
  }
}

const db = (g) => (20 * Math.log10(g || 0.0001)).toFixed(1) + 'dB';

function ctl(rotulo, k, min, max, passo, valor) {
  return el('label', { classe: 'ctl' }, el('span', { texto: rotulo }),
    el('input', { type: 'range', 'data-som': k, min: String(min), max: String(max), step: String(passo), value: String(valor) }),
    el('output', { texto: formatar(k, valor) }));
}

function mix(f) {
  const linhas = [
    ctl('Volume', 'vol', 0, 1, 0.01, f.vol),
    ctl('Pan', 'pan', -1, 1, 0.01, f.pan),
    ctl('Reverb', 'rev', 0, 1, 0.01, f.rev),
    ctl('Eco 3/16', 'eco', 0, 1, 0.01, f.eco),
  ];
  if (f.tipo !== 'bateria') linhas.push(ctl('Bombear', 'duck', 0, 1, 0.01, f.duck));
  return el('div', { classe: 'mix' }, ...linhas);
}

function cabecalho(f, nome, sub) {
  return [el('h3', {}, el('span', { classe: 'quad' }), nome), el('p', { classe: 'sub', texto: sub })];
}

function selecao(atributos, opcoes, atual) {
  return el('select', atributos, ...opcoes.map(([v, t]) => el('option', { value: String(v), texto: t, selected: String(v) === String(atual) })));
}

function campo(rotulo, ...filhos) {
  return el('label', { classe: 'campo' }, el('span', { texto: rotulo }), ...filhos);
}

function faixaTexto(c) {
  return c ? `compassos ${c.ini + 1} a ${c.ini + c.comp} (${c.comp})` : 'nenhum clipe escolhido';
}

// ---- device panels -----------------------------------------------------------------------------

function devBateria(f) {
  const s = f.som || {};
  return el('div', { classe: 'dev' }, ...cabecalho(f, 'Bateria Q9', 'Kit sintetizado de house. Cada kick bombeia as faixas com "Bombear".'),
    ctl('Afinação', 'tom', -12, 12, 1, s.tom ?? 0),
    ctl('Decaimento', 'decai', 0.4, 2, 0.05, s.decai ?? 1),
    ctl('Swing', 'swing', 0, 60, 1, s.swing ?? 0),
    mix(f));
}

// Slider rows of a sound: label, key, minimum, maximum, step, value when the field is unset.
const CTL_SYNTH = [
  ['Vozes', 'vozes', 1, 5, 1], ['Desafinar', 'det', 0, 40, 1], ['Sub', 'sub', 0, 1, 0.05, 0],
  ['Filtro', 'corte', 60, 8000, 10], ['Ressonância', 'reso', 0.5, 18, 0.5], ['Envelope', 'env', 0, 6000, 50],
  ['Decai filtro', 'decai', 0.02, 2, 0.01], ['Ataque', 'ataque', 0.001, 1, 0.001], ['Solta', 'solta', 0.01, 2, 0.01],
  ['Nível', 'nivel', 0, 0.8, 0.01],
];
const CTL_SAMPLER = [
  ['Início', 'ini', 0, 0.99, 0.001, 0], ['Fim', 'fim', 0.01, 1, 0.001, 1], ['Transpor', 'transpor', -24, 24, 1, 0],
  ['Ataque', 'ataque', 0.001, 1, 0.001], ['Solta', 'solta', 0.01, 2, 0.01], ['Filtro', 'corte', 60, 18000, 10],
  ['Ressonância', 'reso', 0.5, 18, 0.5], ['Nível', 'nivel', 0, 1.5, 0.01],
];
const controles = (tabela, s) => tabela.map(([r, k, min, max, passo, padrao]) => ctl(r, k, min, max, passo, s[k] ?? padrao));

const ONDAS = [['tabela', 'Wavetable'], ['sawtooth', 'Serra'], ['square', 'Quadrada'], ['triangle', 'Triângulo'], ['sine', 'Seno']];

function devSynth(f) {
  const s = f.som || {};
  const linhas = [];
  if (s.forma === 'tabela') linhas.push(ctl('Posição', 'pos', 0, 1, 0.01, s.pos ?? 0.5));
  linhas.push(...controles(CTL_SYNTH, s));
  return el('div', { classe: 'dev' }, ...cabecalho(f, 'Synth Q9', 'Wavetable e subtrativo: onda, filtro com envelope e volume. Troque o Som para ouvir os presets.'),
    campo('Som', selecao({ 'data-preset': '1' }, (est.presets || []).map((p) => [p.chave, p.nome]), s.preset)),
    campo('Onda', selecao({ 'data-som-sel': 'forma' }, ONDAS, s.forma)),
    ...linhas, mix(f));
}

function devSampler(f) {
  const s = f.som || {};
  const amostra = s.amostra && est.amostras && est.amostras[s.amostra];
  const nome = amostra ? amostra.nome : '';
  const partes = [
    el('canvas', { classe: 'onda onda-sampler', width: '600', height: '120' }),
    el('div', { classe: 'carregar' },
      el('button', { classe: 'bt-txt', 'data-acao': 'carregar-sampler', texto: s.amostra ? 'Trocar som' : 'Carregar som' }),
      el('span', { classe: 'nome-som', texto: Array.from(nome).slice(0, 26).join('') })),
  ];
  if (s.amostra) {
    const notas = [];
    for (let m = 24; m <= 96; m++) notas.push([m, (est.nomesNotas || [])[m] || String(m)]);
    partes.push(
      campo('Nota raiz', selecao({ 'data-som-sel': 'raiz' }, notas, s.raiz)),
      campo('Modo', selecao({ 'data-som-sel': 'modo' }, [['nota', 'Segue a nota'], ['umTiro', 'Um tiro (toca inteiro)']], s.modo)),
      el('label', { classe: 'chk' }, el('input', { type: 'checkbox', 'data-som-chk': 'repetir', checked: !!s.repetir }), 'Repetir enquanto a nota durar'),
      ...controles(CTL_SAMPLER, s));
  }
  return el('div', { classe: 'dev' }, ...cabecalho(f, 'Sampler Q9', 'Um som gravado vira instrumento: cada nota toca ele mais grave ou mais agudo.'),
    ...partes, mix(f));
}

function devAudio(f) {
  // The input block (device, extra delay, level) is filled by the recording controls.
  return el('div', { classe: 'dev' }, ...cabecalho(f, 'Áudio', 'WAV, MP3, AIFF. Loop curto repete sozinho até fechar a frase.'),
    el('div', { classe: 'entrada' }), mix(f));
}

// ---- clip areas --------------------------------------------------------------------------------

function barra(...filhos) {
  return el('div', { classe: 'ed-barra' }, ...filhos);
}

function areaBateria(f, c) {
  if (!c || !c.padrao) return el('div', { classe: 'vazio', texto: 'Clique duas vezes na faixa para criar uma batida.' });
  const seq = el('div', { classe: 'seq' });
  const conta = el('div', { classe: 'seq-linha seq-conta' }, el('div', { classe: 'seq-nome' }));
  for (let s = 0; s < 16; s++) conta.append(el('div', { classe: 'seq-num', texto: s % 4 === 0 ? String(s / 4 + 1) : '·' }));
  seq.append(conta);
  const amostrasVoz = (f.som && f.som.amostras) || {};
  for (const v of est.vozes || []) {
    const linha = c.padrao[v.id] || [];
    const id = amostrasVoz[v.id];
    const nomeAmostra = id && est.amostras && est.amostras[id] ? est.amostras[id].nome : null;
    const row = el('div', { classe: 'seq-linha', 'data-v': v.id },
      el('div', { classe: 'seq-nome', 'data-ouvir': v.id, title: 'Ouvir' }, v.nome,
        el('small', {
          classe: 'voz-som', 'data-carregar-voz': v.id,
          title: nomeAmostra ? `Sample: ${nomeAmostra}. Clique para trocar, Alt e clique volta ao sintético` : 'Som sintético da Q9. Clique ou solte um WAV aqui para usar um sample',
          texto: nomeAmostra ? Array.from(nomeAmostra).slice(0, 12).join('') : 'sintético',
        })));
    for (let s = 0; s < 16; s++) {
      const x = linha[s] || 0;
      row.append(el('button', {
        classe: 'casa' + (s % 4 === 0 ? ' tempo' : '') + (x === 1 ? ' forte' : x === 2 ? ' fraco' : ''),
        'data-s': String(s), 'aria-label': `${v.nome} casa ${s + 1}`,
      }));
    }
    seq.append(row);
  }
  return el('div', { classe: 'ed-corpo' },
    barra(el('b', { texto: 'Batida' }), ` ${faixaTexto(c)} · um compasso que se repete · clique: forte, fraco, apaga`,
      el('button', { classe: 'bt-txt bt-ia', 'data-gerar': '1', texto: '✨ Gerar batida' })),
    seq);
}

function tomTexto() {
  const t = est.p.tom;
  return `${(est.nomesPt || [])[t.raiz] || ''} ${t.modo}, ${est.camelot || ''}`;
}

const fora = (p) => !(est.escala || [])[((p % 12) + 12) % 12];

// The piano roll of a note clip.
export function rollHtml(f, c) {
  const len = c.len || Math.min(4, c.comp);
  const linhas = (est.roll && est.roll.f === f.id && est.roll.linhas) || [];
  const indice = new Map(linhas.map((p, i) => [p, i]));
  const raiz = est.p.tom.raiz;
  const notas = c.notas || [];
  const algumaFora = notas.some((n) => fora(n.p));
  const seg = el('span', { classe: 'seg' }, ...[1, 2, 4, 8].map((L) =>
    el('button', { 'data-len': String(L), classe: L === len ? 'on' : null, texto: String(L) })));
  const topo = barra(
    el('b', { texto: f.nome }), ` ${faixaTexto(c)} · padrão de`, seg, len === 1 ? 'compasso' : 'compassos',
    el('label', { classe: 'chk' }, el('input', { type: 'checkbox', 'data-sotom': '1', checked: !!est.soTom }), `Só notas do tom (${tomTexto()})`),
    el('button', { classe: 'bt-txt bt-ia', 'data-gerar': '1', texto: '✨ Gerar no tom' }),
    el('button', { classe: 'bt-txt', 'data-oit': '-12', texto: 'Oitava −' }),
    el('button', { classe: 'bt-txt', 'data-oit': '12', texto: 'Oitava +' }),
    algumaFora ? el('span', { classe: 'aviso-fora', texto: 'notas listradas estão fora do tom' }) : null,
    el('span', { classe: 'dica-roll', texto: 'clique cria, arraste estica · clique na nota apaga · arraste a nota move' }));

  // Rows and notes are made directly (a long clip has hundreds of notes); styles through the CSSOM,
  // as the page's security policy allows no style in markup.
  const nomes = est.nomesNotas || [];
  const div = (classe) => {
    const d = document.createElement('div');
    d.className = classe;
    return d;
  };
  const teclas = div('roll-teclas');
  const grade = div('roll-grade');
  grade.style.width = len * 16 * CASA + 'px';
  grade.style.height = linhas.length * LINHA + 'px';
  linhas.forEach((p, i) => {
    const r = ((p % 12) + 12) % 12 === raiz;
    const fo = fora(p);
    const t = div('tecla' + (r ? ' raiz' : '') + (fo ? ' fora' : ''));
    t.dataset.tecla = p;
    t.textContent = nomes[p] || String(p);
    teclas.append(t);
    if (r || fo) {
      const l = div(r ? 'linha-raiz' : 'linha-fora');
      l.style.top = i * LINHA + 'px';
      grade.append(l);
    }
  });
  notas.forEach((n, k) => {
    const i = indice.get(n.p);
    if (i === undefined) return;
    const d = div(fora(n.p) ? 'nota fora' : 'nota');
    d.dataset.n = k;
    d.title = nomes[n.p] || String(n.p);
    d.style.cssText = `top:${i * LINHA}px;left:${n.t * CASA}px;width:${n.d * CASA - 1}px;opacity:${0.45 + 0.55 * (n.v ?? 0.9)}`;
    grade.append(d);
  });
  const agulha = div('roll-agulha');
  agulha.hidden = true;
  grade.append(agulha);
  const roll = el('div', { classe: 'roll', 'data-c': c.id }, el('div', { classe: 'roll-dentro' }, teclas, grade));
  return el('div', { classe: 'ed-corpo' }, topo, roll);
}

function areaNotas(f, c) {
  if (f.tipo === 'sampler' && !(f.som && f.som.amostra)) {
    return el('div', { classe: 'vazio', texto: 'Solte um WAV ou MP3 aqui na faixa, ou clique em "Carregar som". A IA acha a nota do som para ele tocar afinado.' });
  }
  if (!c || !c.notas) return el('div', { classe: 'vazio', texto: 'Clique duas vezes na faixa para criar um clipe de notas.' });
  return rollHtml(f, c);
}

function areaAudio(f, c) {
  if (!c) return el('div', { classe: 'vazio', texto: 'Clique duas vezes na faixa ou solte um WAV ou MP3 aqui.' });
  const a = c.amostra && est.amostras && est.amostras[c.amostra];
  if (!a || !a.audio) return el('div', { classe: 'vazio', texto: 'O áudio deste clipe não está no projeto. Abra o arquivo .r9uvo que tem ele.' });
  const onda = est.ondas[c.amostra];
  const seg = onda ? onda.seg : a.seg || 0;
  const bpm = c.bpmOrig ?? est.p.bpm;
  const controles = [
    campo('BPM do áudio', el('input', { type: 'number', 'data-cl': 'bpmOrig', min: '40', max: '240', step: '0.01', value: String(bpm) })),
    el('label', { classe: 'chk' }, el('input', { type: 'checkbox', 'data-cl': 'ajustar', checked: !!c.ajustar }), `Acompanhar o BPM do projeto (${bpm} → ${est.p.bpm})`),
  ];
  if (c.ajustar) {
    const w = c.warp || 'vinil';
    controles.push(
      campo('Warp', selecao({ 'data-cl-sel': 'warp' }, [['batidas', 'Batidas: bateria e loops'], ['completo', 'Completo: música e voz'], ['vinil', 'Vinil: muda o tom junto']], w)),
      el('p', { classe: 'sub', texto: w === 'vinil' ? 'Como o pitch do CDJ: mais rápido fica mais agudo.' : 'O tom fica igual, só o andamento muda.' }));
  }
  const ganho = c.ganho ?? 1;
  controles.push(
    el('label', { classe: 'chk' }, el('input', { type: 'checkbox', 'data-cl': 'repetir', checked: !!c.repetir }), 'Repetir até o fim do clipe'),
    el('label', { classe: 'ctl' }, el('span', { texto: 'Ganho' }),
      el('input', { type: 'range', 'data-cl': 'ganho', min: '0', max: '2', step: '0.01', value: String(ganho) }), el('output', { texto: db(ganho) })),
    campo('Começa em (s)', el('input', { type: 'number', 'data-cl': 'offset', min: '0', step: '0.001', value: (c.offset ?? 0).toFixed(3) })),
    el('div', { classe: 'botoes' },
      el('button', { classe: 'bt-txt', 'data-acao': 'primeiro', texto: 'Cortar o silêncio do começo' }),
      el('button', { classe: 'bt-txt', 'data-acao': 'caber', texto: 'Clipe do tamanho do áudio' })));
  return el('div', { classe: 'ed-corpo' },
    barra(el('b', { texto: a.nome }), ` ${faixaTexto(c)} · ${seg.toFixed(2)} s`),
    el('canvas', { classe: 'onda', width: '1600', height: '300' }),
    el('div', { classe: 'audio-campos' }, ...controles));
}

// ---- waveforms ---------------------------------------------------------------------------------

function envelope(g, picos, w, h, margem, cor) {
  g.fillStyle = cor;
  const n = picos.length;
  for (let x = 0; x < w; x++) {
    const pk = picos[Math.min(n - 1, Math.floor((x / w) * n))] || 0;
    const a = Math.max(1, pk * (h - margem));
    g.fillRect(x, (h - a) / 2, 1, a);
  }
}

// A waveform drawn before its overview arrived: the sample id, drawn again when it comes.
let ondaEsperada = null;

export function desenharOnda(f, c) {
  const cv = $('#editor canvas.onda:not(.onda-sampler)');
  const onda = c && c.amostra && est.ondas[c.amostra];
  if (cv && !onda && c) ondaEsperada = c.amostra;
  if (!cv || !onda) return;
  const g = cv.getContext('2d');
  const w = cv.width, h = cv.height, dur = onda.seg || 1;
  g.clearRect(0, 0, w, h);
  const passo = 60 / (c.bpmOrig || est.p.bpm);
  let k = 0;
  for (let t = c.offset || 0; t <= dur; t += passo, k++) {
    g.fillStyle = k % 4 === 0 ? 'rgba(255,255,255,0.22)' : 'rgba(255,255,255,0.07)';
    g.fillRect(Math.floor((t / dur) * w), 0, 1, h);
  }
  envelope(g, onda.picos, w, h, 10, f.cor);
  g.fillStyle = '#ffb020';
  g.fillRect(Math.floor(((c.offset || 0) / dur) * w), 0, 3, h);
}

export function desenharOndaSampler(f, regiao) {
  const cv = $('#editor canvas.onda-sampler');
  const s = f.som || {};
  const onda = s.amostra && est.ondas[s.amostra];
  if (!cv) return;
  const g = cv.getContext('2d');
  const w = cv.width, h = cv.height;
  g.clearRect(0, 0, w, h);
  if (!onda) {
    ondaEsperada = s.amostra || null;
    return;
  }
  const ini = (regiao ? regiao.ini : s.ini) ?? 0, fim = (regiao ? regiao.fim : s.fim) ?? 1;
  const xi = Math.round(ini * w), xf = Math.round(fim * w);
  g.fillStyle = 'rgba(0,0,0,0.55)';
  g.fillRect(0, 0, xi, h);
  g.fillRect(xf, 0, w - xf, h);
  g.save();
  g.beginPath();
  g.rect(xi, 0, xf - xi, h);
  g.clip();
  envelope(g, onda.picos, w, h, 6, f.cor);
  g.restore();
  g.save();
  g.globalAlpha = 0.3;
  g.beginPath();
  g.rect(0, 0, xi, h);
  g.rect(xf, 0, w - xf, h);
  g.clip();
  envelope(g, onda.picos, w, h, 6, f.cor);
  g.restore();
  g.fillStyle = '#ffb020';
  g.fillRect(xi, 0, 2, h);
  g.fillRect(Math.max(0, xf - 2), 0, 2, h);
}

// ---- the tab -----------------------------------------------------------------------------------

// What the device panel shows, as text: the track without its clips and the catalogues it lists.
function chaveDev(f) {
  const { clipes: _c, vivo: _v, autos: _a, ...resto } = f;
  const id = f.som && f.som.amostra;
  const a = id && est.amostras && est.amostras[id];
  return JSON.stringify([resto, a ? a.nome : null, !!(id && est.ondas[id]), (est.presets || []).length, (est.nomesNotas || []).length]);
}

export function desenharEditor() {
  const ed = $('#editor');
  if (!ed || !est.p) return;
  const f = faixaSel();
  if (!f) {
    ed.style.removeProperty('--cor');
    ed.replaceChildren(el('div', { classe: 'vazio' }, 'Escolha uma faixa ou um clipe no arranjo.', el('br'),
      'Espaço toca. Arraste na régua para fazer loop. Alt arrastando copia o clipe.'));
    return;
  }
  const c = clipeSel();
  ondaEsperada = null;
  const velho = ed.querySelector('.roll');
  const rolagem = velho ? { c: velho.dataset.c, top: velho.scrollTop, left: velho.scrollLeft } : null;
  const area = f.tipo === 'bateria' ? areaBateria(f, c) : f.tipo === 'audio' ? areaAudio(f, c) : areaNotas(f, c);
  // The device panel stays when nothing it shows changed (a note drag redraws the clip only).
  const chave = chaveDev(f);
  const grade = ed.querySelector(':scope > .ed');
  if (grade && grade.dataset.f === f.id && grade.firstChild && grade.firstChild.chave === chave) {
    grade.lastChild.replaceWith(area);
  } else {
    const dev = { bateria: devBateria, synth: devSynth, sampler: devSampler }[f.tipo] || devAudio;
    const d = dev(f);
    d.chave = chave;
    ed.style.setProperty('--cor', f.cor);
    ed.replaceChildren(el('div', { classe: 'ed', 'data-f': f.id }, d, area));
    if (f.tipo === 'sampler') desenharOndaSampler(f);
  }
  if (f.tipo === 'audio') desenharOnda(f, c);
  const roll = ed.querySelector('.roll');
  if (roll) {
    // The same clip keeps its scroll; another one opens on its first note.
    if (rolagem && rolagem.c === c.id && est.rollDe === c.id) {
      roll.scrollTop = rolagem.top;
      roll.scrollLeft = rolagem.left;
    } else {
      const primeira = roll.querySelector('.nota');
      roll.scrollTop = primeira ? Math.max(0, parseFloat(primeira.style.top) - 60) : 0;
    }
    est.rollDe = c.id;
  }
}

// ---- behaviour ---------------------------------------------------------------------------------

function alvo() {
  const f = faixaSel();
  const c = clipeSel();
  return { f: f && f.id, c: c && c.id };
}

function abrirArquivoAudio(args) {
  cmd('alvoAudio', args);
  $('#arq-audio').click();
}

// The roll's pointer cell in musical units: casa (fractional) and the row's pitch.
function celula(e) {
  const grade = $('#editor .roll-grade');
  if (!grade || !est.roll) return null;
  const r = grade.getBoundingClientRect();
  const linhas = est.roll.linhas;
  if (!linhas.length) return null;
  const casa = Math.max(0, (e.clientX - r.left) / CASA);
  const i = Math.min(linhas.length - 1, Math.max(0, Math.floor((e.clientY - r.top) / LINHA)));
  return { casa, p: linhas[i], col: Math.floor(casa), i };
}

function arrastarNota(e) {
  const { f, c } = alvo();
  const pos = celula(e);
  if (!f || !c || !pos) return;
  e.preventDefault();
  let ultima = pos.col + ':' + pos.i;
  emOrdem('notaInicio', { f, c, casa: pos.casa, p: pos.p });
  const mover = (ev) => {
    const q = celula(ev);
    if (!q) return;
    const k = q.col + ':' + q.i;
    if (k === ultima) return;  // the application would ignore it anyway
    ultima = k;
    emOrdem('notaMover', { f, c, casa: q.casa, p: q.p });
  };
  const soltar = () => {
    window.removeEventListener('pointermove', mover);
    window.removeEventListener('pointerup', soltar);
    window.removeEventListener('pointercancel', soltar);
    emOrdem('notaFim', {});
  };
  window.addEventListener('pointermove', mover);
  window.addEventListener('pointerup', soltar);
  window.addEventListener('pointercancel', soltar);
}

export function ligarEditor() {
  const ed = $('#editor');
  ed.addEventListener('pointerdown', (e) => {
    if (e.button === 0 && e.target.closest('.roll-grade')) arrastarNota(e);
  });
  ed.addEventListener('click', (e) => {
    const t = e.target;
    const f = faixaSel();
    if (!f) return;
    const c = clipeSel();
    const voz = t.closest('[data-carregar-voz]');
    if (voz) {
      e.stopPropagation();
      const v = voz.dataset.carregarVoz;
      if (e.altKey && f.som && f.som.amostras && f.som.amostras[v]) cmd('semAmostraVoz', { f: f.id, voz: v });
      else abrirArquivoAudio({ f: f.id, voz: v });
      return;
    }
    const passo = t.closest('.casa[data-s]');
    if (passo && c) {
      cmd('passo', { f: f.id, c: c.id, voz: passo.closest('[data-v]').dataset.v, s: Number(passo.dataset.s) });
      return;
    }
    const ouvir = t.closest('[data-ouvir]');
    if (ouvir) return void cmd('ouvir', { f: f.id, voz: ouvir.dataset.ouvir });
    const tecla = t.closest('[data-tecla]');
    if (tecla) return void cmd('ouvir', { f: f.id, p: Number(tecla.dataset.tecla) });
    const len = t.closest('[data-len]');
    if (len && c) return void cmd('len', { f: f.id, c: c.id, len: Number(len.dataset.len) });
    if (t.closest('[data-gerar]') && c) return void cmd('gerar', { f: f.id, c: c.id });
    const oit = t.closest('[data-oit]');
    if (oit) return void cmd('oitava', { f: f.id, d: Number(oit.dataset.oit) });
    const acao = t.closest('[data-acao]');
    if (acao) {
      const a = acao.dataset.acao;
      if (a === 'carregar-sampler') abrirArquivoAudio({ f: f.id });
      else if (c && (a === 'primeiro' || a === 'caber')) cmd(a, { f: f.id, c: c.id });
    }
  });
  ed.addEventListener('input', async (e) => {
    const t = e.target;
    const f = faixaSel();
    if (!f) return;
    if (t.dataset.som) {
      const k = t.dataset.som;
      t.nextElementSibling.textContent = formatar(k, t.value);
      const r = await emOrdem('somDeslizar', { f: f.id, k, v: Number(t.value) });
      if (r && r.ini !== undefined) {
        // The region rule may have pushed the other end.
        for (const [outro, v] of [['ini', r.ini], ['fim', r.fim]]) {
          const s = ed.querySelector(`input[data-som="${outro}"]`);
          if (s && s !== t) { s.value = String(v); s.nextElementSibling.textContent = formatar(outro, v); }
        }
        desenharOndaSampler(f, r);
      }
    } else if (t.dataset.cl === 'ganho') {
      const c = clipeSel();
      t.nextElementSibling.textContent = db(Number(t.value));
      if (c) emOrdem('clipeDeslizar', { f: f.id, c: c.id, v: Number(t.value) });
    }
  });
  ed.addEventListener('change', (e) => {
    const t = e.target;
    const f = faixaSel();
    if (!f) return;
    const c = clipeSel();
    if (t.dataset.som) return void emOrdem('somFim', { k: t.dataset.som });
    if (t.dataset.preset) return void cmd('preset', { f: f.id, preset: t.value });
    if (t.dataset.somSel) return void cmd('somEscolher', { f: f.id, k: t.dataset.somSel, v: t.value });
    if (t.dataset.somChk) return void cmd('somMarcar', { f: f.id, k: t.dataset.somChk, v: t.checked });
    if (t.dataset.sotom) return void cmd('soTom', { valor: t.checked });
    if (!c) return;
    if (t.dataset.cl === 'ganho') return void emOrdem('deslizarFim', {});
    if (t.dataset.clSel) return void cmd('clipeCampo', { f: f.id, c: c.id, k: t.dataset.clSel, v: t.value });
    if (t.dataset.cl) cmd('clipeCampo', { f: f.id, c: c.id, k: t.dataset.cl, v: t.type === 'checkbox' ? t.checked : t.value });
  });
}

// Per animation frame: the step column playing now and the roll's playhead.
export function quadroEditor(pos, tocando) {
  const ed = $('#editor');
  if (!ed || ed.hidden) return;
  const c = clipeSel();
  const f = faixaSel();
  if (ondaEsperada && est.ondas[ondaEsperada] && f) {
    ondaEsperada = null;
    if (f.tipo === 'sampler') desenharOndaSampler(f);
    else if (f.tipo === 'audio') desenharOnda(f, c);
  }
  const casa = Math.floor(pos);
  const dentro = tocando && c && casa >= c.ini * 16 && casa < (c.ini + c.comp) * 16;
  const s = casa % 16;
  for (const x of ed.querySelectorAll('.casa.agora')) if (!dentro || Number(x.dataset.s) !== s) x.classList.remove('agora');
  if (dentro && f && f.tipo === 'bateria') for (const x of ed.querySelectorAll(`.casa[data-s="${s}"]`)) x.classList.add('agora');
  const agulha = ed.querySelector('.roll-agulha');
  if (agulha) {
    agulha.hidden = !dentro;
    if (dentro) {
      const L = (c.len || Math.min(4, c.comp)) * 16;
      agulha.style.transform = `translateX(${((pos - c.ini * 16) % L) * CASA}px)`;
    }
  }
}
