// The arrangement view (#rolo) and the live view (#vivo).
import { $, est, el, cmd, corTransparente } from './comum.js';
import { linhaAuto, arrastarAuto } from './mixer.js';

export function desenharArranjo() {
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
    if (f.autoAberta) {
      const auto = linhaAuto(f);
      if (auto) arr.append(auto);
    }
  }
  arr.append(el('div', { classe: 'agulha' }));
  rolo.replaceChildren(arr);
  rolo.scrollLeft = scrollLeft;
  rolo.scrollTop = scrollTop;
  posicionarAgulha(est.tocando ? (est.posMotor || 0) : est.pos, false);
}

function legenda(f, c) {
  if (f.tipo === 'audio') {
    const a = c.amostra && est.amostras && est.amostras[c.amostra];
    return a && a.audio ? a.nome : 'áudio faltando';
  }
  if (f.tipo === 'bateria') return 'batida';
  return f.nome;
}

function cabecalho() {
  const v = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--cab'));
  return Number.isFinite(v) ? v : 196;
}

export function posicionarAgulha(casa, seguir) {
  const agulha = document.querySelector('#rolo .agulha');
  const x = (casa / 16) * est.px;
  if (agulha) agulha.style.transform = `translateX(${x}px)`;
  if (!seguir) return;
  const rolo = $('#rolo');
  const visivel = rolo.clientWidth - cabecalho();
  if (x < rolo.scrollLeft || x > rolo.scrollLeft + visivel - 40) rolo.scrollLeft = Math.max(0, x - 40);
}

// Per animation frame: the live grid's marks and progress.
export function quadroArranjo(_pos, _tocando) {}

export function desenharVivo() {}

export function ligarArranjo() {
  const rolo = $('#rolo');
  rolo.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    if (arrastarAuto(e)) return;
    const clipe = e.target.closest('.clipe');
    const linha = e.target.closest('.linha.faixa');
    if (clipe && linha) cmd('selecionar', { f: linha.dataset.f, c: clipe.dataset.c });
    else if (linha) cmd('selecionar', { f: linha.dataset.f, c: null });
  });
}
