// The mixer, the effect rack and the automation lanes in a real browser, driven by the pointer as
// a user would: a fader drag undone with one ⌘Z, a filter put in, moved and switched off, a point
// drawn, dragged and Alt-clicked away, and the strips' meters while the demo plays.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { comTela as comTelaDe, navegador } from './servidor.mjs';

let browser;
before(async () => { browser = await navegador(); });
after(async () => { await browser?.close(); });
const comTela = (fn) => comTelaDe(browser, fn);

const faixaId = (p, nome) => p.evaluate((n) => r9uvo.est.p.faixas.find((f) => f.nome === n).id, nome);
const campoFaixa = (p, fid, campo) => p.evaluate(([f, c]) => r9uvo.est.p.faixas.find((x) => x.id === f)[c], [fid, campo]);

describe('mixer, efeitos e automação', () => {
  test('arrastar um fader é um passo só de desfazer', async () => {
    await comTela(async (p) => {
      await p.click('.abas button[data-aba="mixer"]');
      const fid = await faixaId(p, 'Baixo');
      const fader = p.locator(`#mixer .canal[data-f="${fid}"] .fader input[data-m="vol"]`);
      await fader.waitFor();
      const antes = await campoFaixa(p, fid, 'vol');
      const passos = await p.evaluate(() => r9uvo.est.historia.atras);
      const caixa = await fader.boundingBox();
      const x = caixa.x + caixa.width / 2;
      // The thumb sits at the value's height: press on it, then drag down in steps.
      const y0 = caixa.y + caixa.height * (1 - antes);
      await p.mouse.move(x, y0);
      await p.mouse.down();
      for (let i = 1; i <= 10; i++) await p.mouse.move(x, y0 + i * 6);
      await p.mouse.up();
      await p.waitForFunction(([f, v]) => {
        const x = r9uvo.est.p.faixas.find((k) => k.id === f).vol;
        return x < v - 0.2 && !r9uvo.est.deslizando;
      }, [fid, antes]);
      await p.waitForFunction((n) => r9uvo.est.historia.atras === n + 1, passos);
      await p.locator('body').press('Control+z');
      await p.waitForFunction(([f, v]) => r9uvo.est.p.faixas.find((k) => k.id === f).vol === v, [fid, antes]);
      // The redrawn strip shows the value undone.
      await p.waitForFunction(([f, v]) => Number(document.querySelector(`#mixer .canal[data-f="${f}"] input[data-m="vol"]`).value) === v, [fid, antes]);
      // M and S through the track's switches, with no undo step.
      await p.click(`#mixer .canal[data-f="${fid}"] button.m`);
      await p.waitForSelector(`#mixer .canal[data-f="${fid}"] button.m.on`);
      assert.equal(await p.evaluate(() => r9uvo.est.historia.atras), passos);
    });
  });

  test('um filtro entra pelo Pôr, vai para a esquerda com ‹ e desliga', async () => {
    await comTela(async (p) => {
      const fid = await faixaId(p, 'Baixo');
      await p.click(`#rolo .linha.faixa[data-f="${fid}"] .faixa-cab`);
      await p.click('.abas button[data-aba="efeitos"]');
      await p.waitForSelector(`#efeitos .rack[data-f="${fid}"]`);
      const tipos = () => p.$$eval('#efeitos .fx .fx-nome', (xs) => xs.map((x) => x.textContent));
      const antes = await tipos();
      await p.selectOption('#efeitos select[data-add-fx]', 'filtro');
      await p.waitForFunction((n) => document.querySelectorAll('#efeitos .fx').length === n + 1, antes.length);
      assert.deepEqual(await tipos(), [...antes, 'Filtro']);
      assert.equal(await p.inputValue('#efeitos select[data-add-fx]'), '');  // the redraw resets "Pôr"
      const card = p.locator('#efeitos .fx').last();
      assert.equal(await card.locator('select[data-p="tipo"]').inputValue(), 'passa-baixa');
      assert.equal(await card.locator('input[data-p="freq"] + output').textContent(), '8.0k');
      assert.equal(await card.locator('.fx-ableton').textContent(), 'no Ableton: Auto Filter');
      const eid = await card.getAttribute('data-e');
      await p.click(`#efeitos .fx[data-e="${eid}"] button[data-fx="esq"]`);
      await p.waitForFunction((e) => {
        const ids = [...document.querySelectorAll('#efeitos .fx')].map((x) => x.dataset.e);
        return ids.indexOf(e) === ids.length - 2;
      }, eid);
      await p.click(`#efeitos .fx[data-e="${eid}"] button[data-fx="liga"]`);
      await p.waitForSelector(`#efeitos .fx.off[data-e="${eid}"]`);
      assert.equal(await p.textContent(`#efeitos .fx[data-e="${eid}"] button.liga`), '○');
      // A choice is stored as its text.
      await p.selectOption(`#efeitos .fx[data-e="${eid}"] select[data-p="tipo"]`, 'passa-alta');
      await p.waitForFunction(([f, e]) => r9uvo.est.p.faixas.find((x) => x.id === f).efeitos.find((k) => k.id === e).p.tipo === 'passa-alta', [fid, eid]);
    });
  });

  test('um ponto nasce num clique, é arrastado e sai com Alt e clique', async () => {
    await comTela(async (p) => {
      const fid = await faixaId(p, 'Baixo');
      await p.evaluate((f) => r9uvo.invocar('faixaAlternar', { f, campo: 'auto' }), fid);
      const pista = p.locator(`#rolo .auto-pista[data-af="${fid}"]`);
      await pista.waitFor();
      assert.match(await pista.locator('.auto-dica').textContent(), /^Clique para criar pontos de volume\./);
      assert.ok(await pista.locator('line.auto-base').count());
      const caixa = await pista.boundingBox();
      const px = await p.evaluate(() => r9uvo.est.px);
      // Bar 3 (casa 32), value 0.5.
      await p.mouse.click(caixa.x + 2 * px, caixa.y + 4 + 28);
      await p.waitForSelector(`#rolo .auto-pista[data-af="${fid}"] circle.auto-ponto`);
      await p.waitForFunction(() => document.querySelector('#aviso').textContent.startsWith('Volume: 50% no compasso 3'));
      const pontos = () => campoFaixa(p, fid, 'autos').then((a) => (a && a.vol) || []);
      await p.waitForFunction((f) => !!(r9uvo.est.p.faixas.find((x) => x.id === f).autos || {}).vol, fid);
      assert.deepEqual(await pontos(), [[32, 0.5]]);
      // Dragged to bar 5 (casa 64), higher.
      const ponto = pista.locator('circle.auto-ponto');
      const c = await ponto.boundingBox();
      await p.mouse.move(c.x + c.width / 2, c.y + c.height / 2);
      await p.mouse.down();
      for (let i = 1; i <= 8; i++) await p.mouse.move(c.x + c.width / 2 + i * px / 4, c.y + c.height / 2 - i * 2);
      await p.mouse.up();
      await p.waitForFunction((f) => {
        const v = (r9uvo.est.p.faixas.find((x) => x.id === f).autos || {}).vol;
        return v && v.length === 1 && v[0][0] === 64;
      }, fid);
      const [[, valor]] = await pontos();
      assert.ok(valor > 0.7, String(valor));
      assert.equal(await pista.locator('circle.auto-ponto title').textContent(), `${Math.round(valor * 100)}%`);
      // Alt and click on the only point: the lane is empty again and the select marks nothing.
      const c2 = await pista.locator('circle.auto-ponto').boundingBox();
      await p.keyboard.down('Alt');
      await p.mouse.click(c2.x + c2.width / 2, c2.y + c2.height / 2);
      await p.keyboard.up('Alt');
      await p.waitForFunction((f) => !(r9uvo.est.p.faixas.find((x) => x.id === f).autos || {}).vol, fid);
      await p.waitForSelector(`#rolo .auto-pista[data-af="${fid}"] line.auto-base`, { state: 'attached' });
      assert.equal(await pista.locator('circle.auto-ponto').count(), 0);
      const marcadas = await p.$$eval(`#rolo select[data-auto-alvo="${fid}"] option`, (os) => os.filter((o) => o.textContent.startsWith('● ')).length);
      assert.equal(marcadas, 0);
      // The click, the drag and the removal are three undo steps; undo brings the dragged point back.
      await p.locator('body').press('Control+z');
      await p.waitForFunction((f) => ((r9uvo.est.p.faixas.find((x) => x.id === f).autos || {}).vol || []).length === 1, fid);
    });
  });

  test('com a demo tocando, o medidor de uma faixa mexe', async () => {
    await comTela(async (p) => {
      await p.click('.abas button[data-aba="mixer"]');
      const fid = await faixaId(p, 'Bateria');
      await p.waitForSelector(`#mixer .canal[data-f="${fid}"] canvas`);
      await p.click('#bt-play');
      await p.waitForFunction((f) => Number(document.querySelector(`#mixer .canal[data-f="${f}"] canvas`).dataset.nivel) > 0.3, fid, { timeout: 10000 });
      await p.waitForFunction(() => Number(document.querySelector('#mixer .canal.mestre canvas').dataset.nivel) > 0.3);
      await p.click('#bt-play');
      // After the stop the strips fall back to rest.
      await p.waitForFunction((f) => Number(document.querySelector(`#mixer .canal[data-f="${f}"] canvas`).dataset.nivel) === 0, fid, { timeout: 10000 });
    });
  });
});
