// The clip editor's redraw in Chromium, against `r9ura servir --saida nula` (build/dev, or R9URA=path):
// a 16-bar note clip with 400 notes selected, desenharEditor() with the style and layout it forces,
// for the whole tab and for the clip alone (what a note drag redraws). Two figures per case, p50
// and p99 of 200 redraws: the wall time in the page, and the main thread's own time (script, style
// and layout in thread ticks, from the DevTools performance metrics), which a busy machine does not
// inflate.
// Run: node bench/editor.mjs   (needs tests/web's npm install, which scripts/testar-tela.sh does)
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from '../tests/web/servidor.mjs';

const quantil = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];
const fig = (xs) => ({ p50: quantil(xs, 0.5).toFixed(2), p99: quantil(xs, 0.99).toFixed(2) });

const browser = await navegador();
const dados = pastaNova();
const s = await servir(dados);
try {
  const p = await abrirTela(browser, s);
  const info = await p.evaluate(async () => {
    const { desenharEditor } = await import('./editor.js');
    // 400 notes over 16 bars, in and out of the key, on the bass track's first clip.
    const notas = [];
    for (let k = 0; k < 400; k++) notas.push({ p: 28 + (k * 7) % 25, t: (k * 16 * 16 / 400) | 0, d: 1 + (k % 3), v: 0.9 });
    const f = r9uvo.est.p.faixas[1];
    const c = f.clipes[0];
    await r9uvo.invocar('editar', { caminho: '/faixas/1/clipes/0', valor: { ...c, comp: 16, len: 16, notas } });
    await r9uvo.invocar('soTom', { valor: false });
    await r9uvo.invocar('selecionar', { f: f.id, c: c.id });
    while (document.querySelectorAll('#editor .nota').length < 400) await new Promise((ok) => setTimeout(ok, 20));
    // One redraw; answers its wall time.
    window.__redesenhar = (inteiro) => {
      if (inteiro) document.querySelector('#editor').replaceChildren();
      const t0 = performance.now();
      desenharEditor();
      void document.body.offsetHeight;  // style and layout
      return performance.now() - t0;
    };
    return { notas: document.querySelectorAll('#editor .nota').length, linhas: document.querySelectorAll('#editor .tecla').length };
  });
  const cdp = await p.context().newCDPSession(p);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const proprio = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const m = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
    return (m.ScriptDuration + m.LayoutDuration + m.RecalcStyleDuration) * 1000;
  };
  const medir = async (inteiro) => {
    const parede = [], cpu = [];
    for (let i = 0; i < 200; i++) {
      const antes = await proprio();
      const { result } = await cdp.send('Runtime.evaluate', { expression: `__redesenhar(${inteiro})`, returnByValue: true });
      cpu.push(await proprio() - antes);
      parede.push(result.value);
      await p.evaluate(() => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0))));
    }
    return { paredeMs: fig(parede), threadMs: fig(cpu) };
  };
  console.log(JSON.stringify({ ...info, abaInteira: await medir(true), soOClipe: await medir(false) }, null, 2));
} finally {
  await parar(s);
  apagar(dados);
  await browser.close();
}
