// The arrangement and the live view in a real browser: drags in bars, the ruler's loop, the time
// selection with ⌘L, tracks, launches on the bar, a performance back into clips, the tutorial.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from './servidor.mjs';

let browser;
before(async () => { browser = await navegador(); });
after(async () => { await browser?.close(); });

async function comTela(fn, { tutorial = false } = {}) {
  const dados = pastaNova();
  let s = await servir(dados);
  try {
    const p = await abrirTela(browser, s, { tutorial });
    await fn(p, async () => {
      await p.reload();
      await p.waitForFunction(() => window.r9uvo && window.r9uvo.est.p && document.querySelector('#rolo .arr'));
    });
    assert.deepEqual(p.erros, []);
  } finally {
    await parar(s);
    apagar(dados);
  }
}

const est = (p, f, a) => p.evaluate(f, a);
const textoAviso = (p) => p.locator('#aviso').textContent();

// The first clip of track `i`: its id, bar and length from the mirror, its box on screen.
async function clipe(p, i, k = 0) {
  const c = await est(p, ([i, k]) => {
    const f = window.r9uvo.est.p.faixas[i];
    const c = f.clipes[k];
    return { f: f.id, id: c.id, ini: c.ini, comp: c.comp };
  }, [i, k]);
  await p.locator(`.clipe[data-c="${c.id}"]`).scrollIntoViewIfNeeded();
  c.caixa = await p.locator(`.clipe[data-c="${c.id}"]`).boundingBox();
  return c;
}

async function arrastar(p, x0, y0, x1, { alt = false } = {}) {
  if (alt) await p.keyboard.down('Alt');
  await p.mouse.move(x0, y0);
  await p.mouse.down();
  for (let k = 1; k <= 6; k++) await p.mouse.move(x0 + ((x1 - x0) * k) / 6, y0);
  await p.mouse.up();
  if (alt) await p.keyboard.up('Alt');
}

const px = (p) => est(p, () => window.r9uvo.est.px);

describe('o arranjo', () => {
  test('arrastar um clipe três compassos e desfazer com um ⌘Z; Alt copia; a borda estica', async () => {
    await comTela(async (p) => {
      const passo = await px(p);
      const c = await clipe(p, 1);  // the bass: 8 bars at 8 in the demo
      const y = c.caixa.y + c.caixa.height / 2;
      await arrastar(p, c.caixa.x + 20, y, c.caixa.x + 20 + 3 * passo + 4);
      await p.waitForFunction(([id, ini]) => window.r9uvo.est.p.faixas[1].clipes.some((x) => x.id === id && x.ini === ini), [c.id, c.ini + 3]);
      await p.keyboard.press('Control+z');
      await p.waitForFunction(([id, ini]) => window.r9uvo.est.p.faixas[1].clipes.some((x) => x.id === id && x.ini === ini), [c.id, c.ini]);

      // Alt-drag: a copy lands 16 bars later, the original stays.
      const n = await est(p, () => window.r9uvo.est.p.faixas[1].clipes.length);
      const d = await clipe(p, 1);
      await arrastar(p, d.caixa.x + 20, y, d.caixa.x + 20 + 16 * passo, { alt: true });
      await p.waitForFunction((n) => window.r9uvo.est.p.faixas[1].clipes.length === n + 1, n);
      const inis = await est(p, () => window.r9uvo.est.p.faixas[1].clipes.map((x) => x.ini));
      assert.ok(inis.includes(d.ini) && inis.includes(d.ini + 16), String(inis));

      // The handle: two bars longer.
      const e = await clipe(p, 0);
      await arrastar(p, e.caixa.x + e.caixa.width - 3, e.caixa.y + 10, e.caixa.x + e.caixa.width - 3 + 2 * passo);
      await p.waitForFunction(([id, comp]) => window.r9uvo.est.p.faixas[0].clipes.some((x) => x.id === id && x.comp === comp), [e.id, e.comp + 2]);
    });
  });

  test('régua faz loop; seleção numa faixa e ⌘L; faixa nova e apagada', async () => {
    await comTela(async (p) => {
      const passo = await px(p);
      const regua = await p.locator('.regua').boundingBox();
      const y = regua.y + 12;
      // Away from the demo's loop band: bars 3..6.
      await est(p, () => document.querySelector('#rolo').scrollLeft = 0);
      await arrastar(p, regua.x + 2.5 * passo, y, regua.x + 5.5 * passo);
      await p.waitForFunction(() => /^Loop: compassos 3 a 6$/.test(document.querySelector('#aviso').textContent));
      const loop = await est(p, () => window.r9uvo.est.p.loop);
      assert.deepEqual([loop.ini, loop.fim, loop.ligado], [2, 6, true]);

      // A lane drag selects bars 10..12; ⌘L loops them.
      const pista = await p.locator('.linha.faixa[data-f] .pista').nth(2).boundingBox();
      await arrastar(p, pista.x + 9.2 * passo, pista.y + 10, pista.x + 11.6 * passo);
      await p.waitForFunction(() => document.querySelector('#aviso').textContent.startsWith('Selecionado: compassos 10 a 12.'));
      assert.equal(await p.locator('.selecao-tempo').count(), 1);
      await p.keyboard.press('Control+l');
      await p.waitForFunction(() => document.querySelector('#aviso').textContent === 'Loop nos compassos 10 a 12. Espaço toca.');
      await p.keyboard.press('Escape');
      await p.waitForFunction(() => !document.querySelector('.selecao-tempo'));

      // + Bateria, then ×.
      const n = await est(p, () => window.r9uvo.est.p.faixas.length);
      await p.click('[data-add="bateria"]');
      await p.waitForFunction((n) => window.r9uvo.est.p.faixas.length === n + 1, n);
      const nova = await est(p, () => window.r9uvo.est.p.faixas.at(-1));
      await p.click(`.linha.faixa[data-f="${nova.id}"] [data-a="apagar"]`);
      await p.waitForFunction((n) => window.r9uvo.est.p.faixas.length === n, n);
      assert.equal(await textoAviso(p), `Faixa "${nova.nome}" apagada. ⌘Z traz de volta.`);
    });
  });

  test('zoom de 26 px: 34, 44, 57, 74, 80; e de volta até 8', async () => {
    await comTela(async (p) => {
      const { mais, menos } = await p.evaluate(async () => {
        const { zoom } = await import('./arranjo.js');
        const mais = [], menos = [];
        for (let v = 26, k = 0; k < 5; k++) mais.push(v = zoom(v, true));
        for (let v = 26, k = 0; k < 5; k++) menos.push(v = zoom(v, false));
        return { mais, menos };
      });
      assert.deepEqual(mais, [34, 44, 57, 74, 80]);
      assert.deepEqual(menos, [20, 15, 12, 9, 8]);
      await p.click('[data-a="zoom+"]');
      assert.equal(await px(p), 34);
      assert.equal(await p.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--px').trim()), '34px');
    });
  });
});

describe('ao vivo', () => {
  test('Tab entra, um slot toma a faixa no compasso seguinte, e com ● a apresentação vira clipes', async () => {
    await comTela(async (p) => {
      await p.click('#bt-gravar');
      await p.keyboard.press('Tab');
      await p.waitForSelector('#vivo .v-grade');
      assert.equal(await p.isHidden('#rolo'), true);
      assert.equal(await p.locator('#vivo .v-rec').textContent(), '● vira arranjo');
      // The beat of row 1 starts play; then row 2 of the same track is launched.
      const f = await est(p, () => window.r9uvo.est.p.faixas[0].id);
      await p.click(`.v-slot[data-f="${f}"][data-i="0"] [data-lanca]`);
      await p.waitForSelector(`.v-slot[data-f="${f}"][data-i="0"].tocando`, { timeout: 8000 });
      await p.click(`.v-slot[data-f="${f}"][data-i="1"] [data-lanca]`);
      await p.waitForSelector(`.v-slot[data-f="${f}"][data-i="1"].fila`);
      await p.waitForSelector(`.v-slot[data-f="${f}"][data-i="1"].tocando`, { timeout: 8000 });
      const desde = await est(p, () => window.r9uvo.est.vivoMotor.tocando[window.r9uvo.est.p.faixas[0].id].desde);
      assert.equal(desde % 16, 0, 'on a bar line');
      assert.ok(desde >= 16);
      const antes = await est(p, () => window.r9uvo.est.p.faixas[0].clipes.length);
      await p.click('#bt-play');
      await p.waitForFunction(() => /^O que você tocou ao vivo virou \d+ clipes? no arranjo, a partir do compasso 1\. ⌘Z desfaz\.$/.test(document.querySelector('#aviso').textContent));
      const depois = await est(p, () => window.r9uvo.est.p.faixas[0].clipes.map((c) => c.ini));
      assert.ok(depois.length > 0 && depois.includes(0), String(depois));
      assert.notEqual(depois.length, antes);
      await p.keyboard.press('Tab');
      await p.waitForSelector('#rolo .arr');
      assert.equal(await p.isHidden('#vivo'), true);
    });
  });
});

describe('o tutorial', () => {
  test('abre no primeiro início e fica fechado depois de "Pular" e de recarregar', async () => {
    await comTela(async (p, recarregar) => {
      await p.waitForSelector('.tut');
      assert.equal(await p.locator('.tut .tut-conta').textContent(), '1 de 7');
      await p.click('.tut [data-t="ir"]');
      assert.equal(await p.locator('.tut h3').textContent(), 'Toque a demo');
      assert.equal(await p.locator('.tut-luz').count(), 1);
      await p.click('.tut [data-t="pular"]');
      assert.equal(await p.locator('.tut').count(), 0);
      await p.waitForFunction(() => window.r9uvo.est.tutorial === false);
      await recarregar();
      await p.waitForTimeout(300);
      assert.equal(await p.locator('.tut').count(), 0);
    }, { tutorial: true });
  });
});
