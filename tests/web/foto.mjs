// Screenshots of the screen for a look by eye: node foto.mjs PASTA
// (tutorial, arrangement, live grid, mixer while playing, effect rack).
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from './servidor.mjs';

const destino = process.argv[2] || '.';
const dados = pastaNova();
const s = await servir(dados);
const browser = await navegador();
try {
  const p = await abrirTela(browser, s, { tutorial: true });
  await p.waitForTimeout(600);
  await p.screenshot({ path: `${destino}/tutorial.png` });
  await p.click('.tut [data-t="pular"]');
  await p.waitForTimeout(300);
  await p.screenshot({ path: `${destino}/arranjo.png` });
  await p.keyboard.press('Tab');
  await p.waitForTimeout(500);
  await p.screenshot({ path: `${destino}/vivo.png` });
  await p.keyboard.press('Tab');
  await p.click('.abas [data-aba="mixer"]');
  await p.click('#bt-play');
  await p.waitForTimeout(2500);
  await p.screenshot({ path: `${destino}/mixer.png` });
  await p.click('#bt-play');
  await p.evaluate(() => window.r9uvo.invocar('selecionar', { f: window.r9uvo.est.p.faixas[2].id, c: null }));
  await p.click('.abas [data-aba="efeitos"]');
  await p.waitForTimeout(500);
  await p.screenshot({ path: `${destino}/efeitos.png` });
  if (p.erros.length) console.log('erros:', p.erros);
} finally {
  await browser.close();
  await parar(s);
  apagar(dados);
}
