// The clip editor in a real browser: steps clicked strong, weak and off; a note drawn by dragging in
// the piano roll; the sampler's and the audio clip's panels on a seeded working copy.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from './servidor.mjs';
import { semear } from './semear.mjs';

let browser;
before(async () => { browser = await navegador(); });
after(async () => { await browser?.close(); });

async function comTela(fn, { semeado = false } = {}) {
  const dados = pastaNova();
  if (semeado) semear(dados);
  const s = await servir(dados);
  try {
    const p = await abrirTela(browser, s);
    await fn(p);
    assert.deepEqual(p.erros, []);
  } finally {
    await parar(s);
    apagar(dados);
  }
}

// Selects a track's clip as the arrangement does.
async function escolher(p, indice, clipe = 0) {
  const ids = await p.evaluate(([i, k]) => {
    const f = r9uvo.est.p.faixas[i];
    return { f: f.id, c: f.clipes[k] ? f.clipes[k].id : null };
  }, [indice, clipe]);
  await p.evaluate((a) => r9uvo.invocar('selecionar', a), ids);
  await p.waitForFunction((a) => r9uvo.est.sel.f === a.f && document.querySelector(`#editor .ed[data-f="${a.f}"]`), ids);
  return ids;
}

// A slider moved to a value and let go, as a drag ends.
async function deslizar(p, sel, v) {
  await p.locator(sel).evaluate((e, x) => {
    e.value = String(x);
    e.dispatchEvent(new Event('input', { bubbles: true }));
    e.dispatchEvent(new Event('change', { bubbles: true }));
  }, v);
}

describe('o editor de clipes', () => {
  test('uma casa da bateria passa por forte, fraco e apagada', async () => {
    await comTela(async (p) => {
      await escolher(p, 0, 1);
      assert.equal(await p.textContent('#editor .dev h3'), 'Bateria Q9');
      const casa = '#editor .seq-linha[data-v="perc"] .casa[data-s="1"]';
      assert.equal(await p.getAttribute(casa, 'aria-label'), 'Perc casa 2');
      for (const classe of ['forte', 'fraco', null]) {
        await p.click(casa);
        await p.waitForFunction(([sel, c]) => {
          const e = document.querySelector(sel);
          return c ? e.classList.contains(c) : !e.classList.contains('forte') && !e.classList.contains('fraco');
        }, [casa, classe]);
        const v = await p.evaluate(() => r9uvo.est.p.faixas[0].clipes[1].padrao.perc[1]);
        assert.equal(v, { forte: 1, fraco: 2 }[classe] ?? 0);
      }
      // The count row and the beat steps.
      assert.deepEqual(await p.$$eval('#editor .seq-conta .seq-num', (xs) => xs.slice(0, 5).map((x) => x.textContent)), ['1', '·', '·', '·', '2']);
      assert.equal(await p.locator('#editor .seq-linha[data-v="kick"] .casa.tempo').count(), 4);
    });
  });

  test('arrastar no piano roll desenha a nota e o tamanho vira o da próxima', async () => {
    await comTela(async (p) => {
      const { f } = await escolher(p, 1, 0);
      await p.waitForSelector('#editor .roll-grade');
      const linhas = await p.evaluate(() => r9uvo.est.roll.linhas);
      const i = linhas.indexOf(45);  // A2, a free row in the bass line
      assert.ok(i >= 0);
      // The roll is rebuilt by every change of the clip: a box asked for while the old grid is being
      // replaced comes back empty, so ask again.
      const caixa = async () => {
        for (let n = 0; n < 50; n++) {
          const g = await p.locator('#editor .roll-grade').boundingBox();
          if (g) return g;
          await p.waitForTimeout(20);
        }
        throw new Error('a grade do piano roll não aparece');
      };
      await p.locator('#editor .tecla[data-tecla="45"]').scrollIntoViewIfNeeded();
      let g = await caixa();
      const y = g.y + i * 16 + 8;
      const notas = () => p.evaluate((id) => r9uvo.est.p.faixas.find((x) => x.id === id).clipes[0].notas.filter((n) => n.p === 45), f);
      await p.mouse.move(g.x + 16 * 18 + 5, y);
      await p.mouse.down();
      for (const casa of [17, 18, 19, 20]) await p.mouse.move(g.x + casa * 18 + 9, y, { steps: 2 });
      await p.waitForFunction((id) => r9uvo.est.p.faixas.find((x) => x.id === id).clipes[0].notas.some((n) => n.p === 45 && n.d === 5), f);
      await p.mouse.up();
      await p.waitForFunction(() => r9uvo.est.durNota === 5);
      assert.deepEqual((await notas()).map((n) => [n.t, n.d]), [[16, 5]]);
      // The drawn length is the next note's; the roll kept its scroll.
      g = await caixa();
      await p.mouse.click(g.x + 40 * 18 + 5, g.y + i * 16 + 8);
      await p.waitForFunction((id) => r9uvo.est.p.faixas.find((x) => x.id === id).clipes[0].notas.filter((n) => n.p === 45).length === 2, f);
      assert.deepEqual((await notas()).map((n) => [n.t, n.d]), [[16, 5], [40, 5]]);
      assert.equal(await p.locator('#editor .nota').count() > 0, true);
      // A click on a note deletes it; each drag was one undo step.
      g = await caixa();
      await p.mouse.click(g.x + 41 * 18 + 5, g.y + i * 16 + 8);
      await p.waitForFunction((id) => r9uvo.est.p.faixas.find((x) => x.id === id).clipes[0].notas.filter((n) => n.p === 45).length === 1, f);
      await p.keyboard.press('Control+z');
      await p.waitForFunction((id) => r9uvo.est.p.faixas.find((x) => x.id === id).clipes[0].notas.filter((n) => n.p === 45).length === 2, f);
    });
  });

  test('tocando, a coluna da bateria e a agulha do roll andam', async () => {
    await comTela(async (p) => {
      await p.click('#bt-play');
      await p.waitForSelector('#editor .casa.agora', { timeout: 8000 });
      const colunas = await p.$$eval('#editor .casa.agora', (xs) => [...new Set(xs.map((x) => x.dataset.s))]);
      assert.equal(colunas.length, 1);
      assert.equal(await p.locator('#editor .casa.agora').count(), 5, 'one step per voice');
      await p.click('#bt-play');
      await p.waitForFunction(() => !document.querySelector('#editor .casa.agora'));
      // The bass clip plays from bar 9: the roll's playhead shows while the song is inside it.
      await escolher(p, 1, 0);
      await p.evaluate(() => r9uvo.tocar(8 * 16));
      await p.waitForSelector('#editor .roll-agulha:not([hidden])', { timeout: 8000 });
      await p.evaluate(() => r9uvo.parar());
      await p.waitForSelector('#editor .roll-agulha[hidden]', { state: 'attached' });
    });
  });

  test('painéis do synth, do sampler e do áudio', async () => {
    await comTela(async (p) => {
      await escolher(p, 1, 0);
      assert.equal(await p.textContent('#editor .dev h3'), 'Synth Q9');
      assert.equal(await p.locator('#editor select[data-preset] option').count(), 17);
      assert.equal(await p.locator('#editor .seg button.on').textContent(), '4');
      // A wider pattern marks its button; the slider shows its formatted value.
      await p.click('#editor .seg button[data-len="8"]');
      await p.waitForSelector('#editor .seg button.on[data-len="8"]');
      await deslizar(p, '#editor input[data-som="corte"]', 1200);
      await p.waitForFunction(() => r9uvo.est.p.faixas[1].som.corte === 1200);
      await p.waitForFunction(() => document.querySelector('#editor input[data-som="corte"] + output').textContent === '1200Hz');

      await escolher(p, 4, 0);
      assert.equal(await p.textContent('#editor .dev h3'), 'Sampler Q9');
      assert.equal(await p.textContent('#editor [data-acao="carregar-sampler"]'), 'Trocar som');
      assert.equal(await p.locator('#editor select[data-som-sel="raiz"] option').count(), 73);
      // Dragging the start past the end pushes the end.
      await deslizar(p, '#editor input[data-som="ini"]', 0.9);
      await p.waitForFunction(() => r9uvo.est.p.faixas[4].som.fim === 0.91);
      // The mirror is in; the panel shows it at its next redraw.
      await p.waitForFunction(() => document.querySelector('#editor input[data-som="fim"]').value === '0.91');
      assert.equal(await p.textContent('#editor input[data-som="fim"] + output'), '91%');

      await escolher(p, 5, 0);
      assert.equal(await p.textContent('#editor .dev h3'), 'Áudio');
      assert.match(await p.textContent('#editor .ed-barra'), /Loop de bateria 124 compassos 25 a 28 \(4\) · 7\.84 s/);
      await p.selectOption('#editor select[data-cl-sel="warp"]', 'completo');
      await p.waitForFunction(() => document.querySelector('#aviso').textContent === 'Warp completo: o tom não muda.');
      await p.click('#editor [data-acao="primeiro"]');
      await p.waitForFunction(() => document.querySelector('#aviso').textContent.startsWith('Começa em 0.100 s'));
    }, { semeado: true });
  });
});
