// The screen's figures, against `r9ura servir --saida nula` (build/dev, or R9URA=path):
//  - invocar round trip through the server mode, a small edit of the demo: p50, p99 (N = 2000);
//  - from an edit's gesture in the page to the page having redrawn the mirror (next frame): p50, p99;
//  - from starting `r9ura servir` to the first contentful paint of the shell in Chromium.
// Run: node bench/tela.mjs   (needs tests/web's npm install, which scripts/testar-tela.sh does)
import http from 'node:http';
import { performance } from 'node:perf_hooks';
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from '../tests/web/servidor.mjs';

const quantil = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const fmt = (x) => x.toFixed(2);

const browser = await navegador();
const dados = pastaNova();
try {
  // First paint: from spawning the server to the first contentful paint of the page.
  const paints = [];
  for (let i = 0; i < 5; i++) {
    const pasta = pastaNova();
    const p = await browser.newPage();  // the browser's own tab start is not ours to count
    const t0 = performance.now();
    const s = await servir(pasta);
    const tServir = performance.now() - t0;
    await p.goto(s.endereco);
    await p.waitForFunction(() => performance.getEntriesByName('first-contentful-paint').length > 0 &&
      document.querySelector('#rolo .arr'));
    const tArranjo = performance.now() - t0;
    const fcp = await p.evaluate(() => performance.getEntriesByName('first-contentful-paint')[0].startTime);
    paints.push({ primeiraPintura: tServir + fcp, arranjoDesenhado: tArranjo });
    await p.close();
    await parar(s);
    apagar(pasta);
  }

  const s = await servir(dados);
  const agente = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const invocar = (corpo) => new Promise((ok, falha) => {
    const r = http.request({ host: '127.0.0.1', port: s.porta, path: '/ponte/invocar', method: 'POST', agent: agente,
      headers: { 'Content-Type': 'application/json', 'X-R9-Chave': s.chave } }, (res) => {
      res.resume();
      res.on('end', ok);
    });
    r.on('error', falha);
    r.end(corpo);
  });
  const idas = [];
  for (let i = 0; i < 2000; i++) {
    const corpo = JSON.stringify({ comando: 'editar', args: { caminho: '/faixas/1/vol', valor: (i % 100) / 100, historico: false } });
    const t0 = performance.now();
    await invocar(corpo);
    idas.push(performance.now() - t0);
  }

  // Edit to redraw, measured inside the page. Each gesture starts at the beginning of a frame (in
  // a requestAnimationFrame callback, as an input event would be handled); the command goes out,
  // the mirror comes back as an event and the page redraws. "Applied" is the moment the redraw is
  // in the document (seen by a mutation observer on the title, which the redraw sets; polling
  // would take the main thread from the page it measures); "painted" is when the first frame
  // after it runs, the frame that paints it. A gesture drawn in the next frame has "painted" one
  // frame period after its start: counted in frames, 1 is the goal.
  const p = await abrirTela(browser, s);
  const redesenhos = await p.evaluate(async () => {
    // The time a frame's callback runs (its timestamp argument is the frame's planned start, which
    // can be earlier than a late frame really ran).
    const quadro = () => new Promise((f) => requestAnimationFrame(() => f(performance.now())));
    const titulo = document.querySelector('title');
    const r = [];
    // The frame period, from 60 frames in a row.
    const passos = [];
    let tQuadro = await quadro();
    for (let i = 0; i < 60; i++) { const t = await quadro(); passos.push(t - tQuadro); tQuadro = t; }
    passos.sort((a, b) => a - b);
    const periodo = passos[30];
    for (let i = 0; i < 300; i++) {
      const alvo = 'Faixa ' + i;
      const t0 = tQuadro;
      const visto = new Promise((f) => {
        const o = new MutationObserver(() => {
          if (document.title.startsWith(alvo + ' ')) { o.disconnect(); f(performance.now()); }
        });
        o.observe(titulo, { childList: true, characterData: true, subtree: true });
      });
      const ida = r9uvo.invocar('nome', { texto: alvo });
      const aplicado = (await visto) - t0;
      const pintado = await quadro();
      r.push([aplicado, pintado - t0]);
      await ida;  // the answer comes after the event; the next gesture starts at a new frame
      tQuadro = await quadro();
    }
    return { r, periodo };
  });
  const { periodo } = redesenhos;
  const quadros = redesenhos.r.map((x) => Math.round(x[1] / periodo));
  await parar(s);
  const r = {
    invocarMs: { p50: fmt(quantil(idas, 0.5)), p99: fmt(quantil(idas, 0.99)), n: idas.length },
    edicaoAteEspelhoAplicadoMs: { p50: fmt(quantil(redesenhos.r.map((x) => x[0]), 0.5)), p99: fmt(quantil(redesenhos.r.map((x) => x[0]), 0.99)) },
    edicaoAteEspelhoAplicadoMaxMs: fmt(quantil(redesenhos.r.map((x) => x[0]), 1)),
    edicaoAteQuadroPintadoMs: { p50: fmt(quantil(redesenhos.r.map((x) => x[1]), 0.5)), p99: fmt(quantil(redesenhos.r.map((x) => x[1]), 0.99)), n: redesenhos.r.length },
    periodoDoQuadroMs: fmt(periodo),
    quadrosAtePintar: { p50: quantil(quadros, 0.5), p99: quantil(quadros, 0.99), max: quantil(quadros, 1),
      noQuadroSeguinte: fmt(100 * quadros.filter((q) => q <= 1).length / quadros.length) + ' %' },
    servirAtePrimeiraPinturaMs: paints.map((x) => fmt(x.primeiraPintura)),
    servirAteArranjoDesenhadoMs: paints.map((x) => fmt(x.arranjoDesenhado)),
  };
  console.log(JSON.stringify(r, null, 1));
} finally {
  await browser.close();
  apagar(dados);
}
