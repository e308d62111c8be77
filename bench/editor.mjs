// The clip editor's redraw in Chromium, against `r9ura servir --saida nula` (build/dev, or R9URA=path):
// a 16-bar note clip with 400 notes selected, desenharEditor() timed with the style and layout it
// forces (p50, p99 of 200 redraws), for the whole tab and for the clip alone.
// Run: node bench/editor.mjs   (needs tests/web's npm install, which scripts/testar-tela.sh does)
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from '../tests/web/servidor.mjs';

const browser = await navegador();
const dados = pastaNova();
const s = await servir(dados);
try {
  const p = await abrirTela(browser, s);
  const r = await p.evaluate(async () => {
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
    const quantil = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];
    // Each redraw with the style and layout it forces: the whole tab (device panel and clip), and the
    // clip alone (what a note drag redraws: the panel stays when nothing in it changed).
    const medir = async (inteiro) => {
      const xs = [];
      for (let i = 0; i < 200; i++) {
        if (inteiro) document.querySelector('#editor').replaceChildren();
        const t0 = performance.now();
        desenharEditor();
        void document.body.offsetHeight;
        xs.push(performance.now() - t0);
        await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
      }
      return { p50: quantil(xs, 0.5).toFixed(2), p99: quantil(xs, 0.99).toFixed(2) };
    };
    return {
      notas: document.querySelectorAll('#editor .nota').length,
      linhas: document.querySelectorAll('#editor .tecla').length,
      abaInteiraMs: await medir(true),
      soOClipeMs: await medir(false),
    };
  });
  console.log(JSON.stringify(r, null, 2));
} finally {
  await parar(s);
  apagar(dados);
  await browser.close();
}
