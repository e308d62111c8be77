// The mixer's figures in Chromium, against `r9ura servir --saida nula` (build/dev, or R9URA=path):
//  - a fader dragged by the pointer for 2 s while the demo plays: the page's frame intervals
//    (requestAnimationFrame) during the drag: p50, p95, max, and frames longer than 1.5 × 16.7 ms;
//  - the mixer tab with 16 strips (desenharMixer plus the layout it forces), built from nothing and
//    redrawn over itself: p50, max.
// Run: node bench/mixer_tela.mjs   (needs tests/web's node_modules)
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from '../tests/web/servidor.mjs';

const quantil = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const fmt = (x) => Number(x.toFixed(2));

const browser = await navegador();
const dados = pastaNova();
const s = await servir(dados);
try {
  const p = await abrirTela(browser, s);
  await p.click('.abas button[data-aba="mixer"]');
  const fid = await p.evaluate(() => r9uvo.est.p.faixas[1].id);
  const fader = p.locator(`#mixer .canal[data-f="${fid}"] .fader input[data-m="vol"]`);
  await fader.waitFor();
  await p.click('#bt-play');
  await p.waitForFunction(() => r9uvo.est.tocando);
  await p.waitForTimeout(500);

  // Frame intervals while the pointer drags the fader up and down, 120 moves over 2 s.
  await p.evaluate(() => {
    window.__quadros = [];
    let ultimo = performance.now();
    const laco = (t) => {
      window.__quadros.push(t - ultimo);
      ultimo = t;
      if (window.__medindo) requestAnimationFrame(laco);
    };
    window.__medindo = true;
    requestAnimationFrame(laco);
  });
  const caixa = await fader.boundingBox();
  const x = caixa.x + caixa.width / 2;
  const vol = await p.evaluate((f) => r9uvo.est.p.faixas.find((k) => k.id === f).vol, fid);
  let y = caixa.y + caixa.height * (1 - vol);
  await p.mouse.move(x, y);
  await p.mouse.down();
  for (let i = 0; i < 120; i++) {
    y += i % 40 < 20 ? 3 : -3;
    await p.mouse.move(x, y);
    await p.waitForTimeout(16);
  }
  await p.mouse.up();
  const quadros = await p.evaluate(() => { window.__medindo = false; return window.__quadros.slice(1); });
  const valores = await p.evaluate(() => r9uvo.est.historia.atras);
  await p.click('#bt-play');

  // 16 strips: the demo's tracks plus copies of the bass.
  const n = await p.evaluate(() => r9uvo.est.p.faixas.length);
  for (let i = n; i < 16; i++) {
    await p.evaluate(async (i) => {
      const f = structuredClone(r9uvo.est.p.faixas[1]);
      f.id = 'fbench' + i;
      f.nome = 'Cópia ' + i;
      f.clipes = [];
      await r9uvo.invocar('editar', { caminho: '/faixas/-', valor: f });
    }, i);
  }
  await p.waitForFunction(() => document.querySelectorAll('#mixer .canal[data-f]').length === 16);
  const redesenhos = await p.evaluate(async () => {
    const m = await import('./mixer.js');
    const r = { montar: [], atualizar: [] };
    for (let i = 0; i < 60; i++) {
      // Built from nothing (the tracks changed), then redrawn over itself (a value changed).
      const montar = i % 2 === 0;
      if (montar) document.querySelector('#mixer').replaceChildren();
      const t0 = performance.now();
      m.desenharMixer();
      void document.body.offsetHeight;  // the layout the strips need
      (montar ? r.montar : r.atualizar).push(performance.now() - t0);
    }
    return r;
  });
  console.log(JSON.stringify({
    arrasteDoFaderTocando: {
      quadros: quadros.length, p50Ms: fmt(quantil(quadros, 0.5)), p95Ms: fmt(quantil(quadros, 0.95)),
      maxMs: fmt(Math.max(...quadros)), acimaDe25Ms: quadros.filter((q) => q > 25).length, passosDeDesfazer: valores,
    },
    mixer16FaixasMontado: { n: redesenhos.montar.length, p50Ms: fmt(quantil(redesenhos.montar, 0.5)), maxMs: fmt(Math.max(...redesenhos.montar)) },
    mixer16FaixasRedesenhado: { n: redesenhos.atualizar.length, p50Ms: fmt(quantil(redesenhos.atualizar, 0.5)), maxMs: fmt(Math.max(...redesenhos.atualizar)) },
  }, null, 2));
} finally {
  await parar(s);
  apagar(dados);
  await browser.close();
}
