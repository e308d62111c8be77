// Screenshots of the clip editor for docs/: the demo's drum, synth, sampler and audio tracks (the
// sampler and the audio loop come from tests/web/semear.mjs). Run: node scripts/fotos-editor.mjs
import { resolve } from 'node:path';
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from '../tests/web/servidor.mjs';
import { semear } from '../tests/web/semear.mjs';

const DOCS = resolve(import.meta.dirname, '..', 'docs');
const browser = await navegador();
const dados = pastaNova();
semear(dados);
const s = await servir(dados);
try {
  const p = await abrirTela(browser, s);
  const fotos = [['bateria', 0, 3], ['synth', 2, 0], ['sampler', 4, 0], ['audio', 5, 0]];
  for (const [nome, i, k] of fotos) {
    const ids = await p.evaluate(([i, k]) => {
      const f = r9uvo.est.p.faixas[i];
      return { f: f.id, c: f.clipes[k].id };
    }, [i, k]);
    await p.evaluate((a) => r9uvo.invocar('selecionar', a), ids);
    await p.waitForFunction((a) => document.querySelector(`#editor .ed[data-f="${a.f}"]`), ids);
    await p.waitForTimeout(300);
    await p.screenshot({ path: `${DOCS}/tela-editor-${nome}.png` });
    console.log(`docs/tela-editor-${nome}.png`);
  }
} finally {
  await parar(s);
  apagar(dados);
  await browser.close();
}
