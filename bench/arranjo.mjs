// The arrangement's drawing in Chromium, against `r9ura servir --saida nula` (build/dev, or R9URA=path):
//  - a full redraw (desenharArranjo, then style, layout and the next painted frame) of the demo and
//    of a 512-bar, 16-track project with a clip every 4 bars (64 notes each): median and worst of 20;
//  - frame times while a clip of the large project is dragged by the mouse (120 moves).
// Run: node bench/arranjo.mjs   (needs tests/web's npm install, which scripts/testar-tela.sh does)
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from '../tests/web/servidor.mjs';

const quantil = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const fmt = (x) => x.toFixed(1);

async function redesenhos(p, n = 20) {
  return p.evaluate(async (n) => {
    const { desenharArranjo } = await import('./arranjo.js');
    const clipes = () => document.querySelectorAll('#rolo .clipe').length;
    const quadro = () => new Promise((ok) => requestAnimationFrame(() => ok()));
    const tempos = [];
    for (let i = 0; i < n; i++) {
      await quadro();
      const t0 = performance.now();
      desenharArranjo();
      document.querySelector('#rolo .arr').getBoundingClientRect();  // style and layout now
      const tScript = performance.now() - t0;
      await quadro();  // and painted
      tempos.push({ script: tScript, quadro: performance.now() - t0, clipes: clipes() });
    }
    return tempos;
  }, n);
}

function grande() {
  const tipos = ['bateria', 'synth', 'sampler', 'synth'];
  const cores = ['#ff5a5f', '#3ddc97', '#b07cff', '#4fc3f7'];
  const faixas = [];
  for (let i = 0; i < 16; i++) {
    const tipo = tipos[i % 4];
    const clipes = [];
    for (let b = 0; b < 512; b += 4) {
      const c = { id: `c${i}-${b}`, ini: b, comp: 4 };
      if (tipo === 'bateria') {
        c.padrao = { kick: [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0], hat: [0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0] };
      } else {
        c.len = 4;
        c.notas = Array.from({ length: 64 }, (_, t) => ({ p: 48 + ((t * 7) % 24), t, d: 1 }));
      }
      clipes.push(c);
    }
    faixas.push({ id: `f${i}`, tipo, nome: `Faixa ${i + 1}`, cor: cores[i % 4], vol: 0.8, pan: 0, clipes });
  }
  return faixas;
}

const browser = await navegador();
const dados = pastaNova();
const s = await servir(dados);
try {
  const p = await abrirTela(browser, s);
  const demo = await redesenhos(p);

  const faixas = grande();
  await p.evaluate(async (faixas) => {
    await window.r9uvo.invocar('editar', { caminho: '/compassos', valor: 512 });
    await window.r9uvo.invocar('editar', { caminho: '/faixas', valor: faixas });
  }, faixas);
  await p.waitForFunction(() => window.r9uvo.est.p.faixas.length === 16 && window.r9uvo.est.p.faixas[15].clipes.length === 128 &&
    document.querySelectorAll('#rolo .linha.faixa').length === 16 && document.querySelector('#rolo .clipe[data-c="c1-8"]'),
    null, { timeout: 60000 });
  const big = await redesenhos(p);

  // A drag of a clip in the middle of the large project, with the frame times meanwhile.
  const caixa = await p.locator('.clipe[data-c="c1-8"]').boundingBox();
  await p.evaluate(() => {
    window.__quadros = [];
    let ultimo = performance.now();
    const f = (t) => {
      window.__quadros.push(t - ultimo);
      ultimo = t;
      if (window.__medindo) requestAnimationFrame(f);
    };
    window.__medindo = true;
    requestAnimationFrame(f);
  });
  const y = caixa.y + caixa.height / 2;
  await p.mouse.move(caixa.x + 10, y);
  await p.mouse.down();
  for (let k = 1; k <= 120; k++) await p.mouse.move(caixa.x + 10 + k * 2, y);
  await p.mouse.up();
  const quadros = await p.evaluate(() => {
    window.__medindo = false;
    return window.__quadros.slice(2);
  });

  const linha = (nome, xs) => `${nome}: mediana ${fmt(quantil(xs, 0.5))} ms, p90 ${fmt(quantil(xs, 0.9))} ms, pior ${fmt(Math.max(...xs))} ms`;
  console.log(linha('demo, redesenho inteiro até o quadro pintado', demo.map((t) => t.quadro)));
  console.log(linha('demo, só o script com estilo e layout', demo.map((t) => t.script)));
  console.log(linha('512 compassos × 16 faixas, até o quadro pintado', big.map((t) => t.quadro)));
  console.log(linha('512 compassos × 16 faixas, só o script com estilo e layout', big.map((t) => t.script)));
  console.log(`clipes no documento depois de um redesenho: demo ${demo.at(-1).clipes}, grande ${big.at(-1).clipes} de ${16 * 128}`);
  console.log(linha(`arrastando um clipe (${quadros.length} quadros)`, quadros));
  console.log(`quadros acima de 16.7 ms: ${quadros.filter((q) => q > 16.7 * 1.5).length} de ${quadros.length} (acima de 25 ms)`);
} finally {
  await browser.close();
  await parar(s);
  apagar(dados);
}
