// The shell in a real browser: ids and titles, transport, the top bar's rules, undo, the working
// copy across a reload and a kill, and the bridge's refusals.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { abrirTela, apagar, navegador, parar, pastaNova, servir } from './servidor.mjs';

let browser;
before(async () => { browser = await navegador(); });
after(async () => { await browser?.close(); });

async function comServidor(fn) {
  const dados = pastaNova();
  let s = await servir(dados);
  try {
    await fn(s, dados, async (sinal) => {
      await parar(s, sinal);
      s = await servir(dados);
      return s;
    });
  } finally {
    await parar(s);
    apagar(dados);
  }
}

const aviso = (pagina) => pagina.locator('#aviso');

describe('a tela', () => {
  test('ids, rótulos e títulos da barra e do painel', async () => {
    await comServidor(async (s) => {
      const p = await abrirTela(browser, s);
      assert.equal(await p.title(), 'Demo Q9 · R9 URA');
      assert.equal(await p.getAttribute('html', 'lang'), 'pt-BR');
      const titulos = {
        '#bt-inicio': 'Voltar ao começo (Home)',
        '#bt-play': 'Tocar e parar (Espaço)',
        '#bt-loop': 'Loop (L). Arraste numa faixa para selecionar e aperte ⌘L, ou arraste na régua',
        '#bt-metro': 'Metrônomo (M)',
        '#bt-gravar': 'Gravar o que tocar na controladora (R)',
        '#bt-ctrl': 'Ligar a controladora MIDI',
        '#bt-ajuda': 'Tutorial de início',
        '#bt-desfazer': 'Desfazer (⌘Z)',
        '#bt-abrir': 'Seus projetos na conta, ou um arquivo do computador',
        '#bt-midi': 'Leva as notas para o Ableton, FL ou Logic',
        '#bt-stems': 'Um WAV por faixa, para abrir em qualquer DAW',
      };
      for (const [sel, t] of Object.entries(titulos)) assert.equal(await p.getAttribute(sel, 'title'), t, sel);
      for (const [sel, t] of Object.entries({ '#bt-novo': 'Novo', '#bt-demo': 'Demo', '#bt-wav': 'Exportar WAV', '#bt-ctrl': 'Controladora' }))
        assert.equal((await p.textContent(sel)).trim(), t, sel);
      assert.ok(await p.locator('#bt-wav.forte').count());
      assert.equal(await p.getAttribute('#nome', 'aria-label'), 'Nome da faixa');
      assert.equal(await p.getAttribute('#medidor', 'width'), '140');
      assert.equal(await p.getAttribute('#medidor', 'height'), '28');
      assert.deepEqual(await p.$$eval('.abas button', (bs) => bs.map((b) => [b.dataset.aba, b.textContent])),
        [['editor', 'Editor'], ['mixer', 'Mixer'], ['efeitos', 'Efeitos'], ['sons', 'Zadu V9'], ['assist', '✨ Assistente']]);
      assert.equal(await p.getAttribute('#aviso', 'role'), 'status');
      assert.equal(await p.textContent('#soltar'), 'Solte o áudio aqui');
      assert.ok(await p.locator('dialog#relatorio.relatorio').count());
      assert.equal(await p.locator('#raiz option').count(), 12);
      assert.equal(await p.textContent('#pos'), '1.1.1');
      // The tabs: a click shows only its panel.
      await p.click('.abas button[data-aba="mixer"]');
      await p.waitForSelector('#mixer:not([hidden])');
      assert.ok(await p.locator('#editor[hidden]').count());
      assert.deepEqual(p.erros, []);
    });
  });

  test('tocar move a posição e o medidor; parar volta ao começo do play', async () => {
    await comServidor(async (s) => {
      const p = await abrirTela(browser, s);
      await p.click('#bt-play');
      await p.waitForFunction(() => document.querySelector('#pos').textContent !== '1.1.1', null, { timeout: 8000 });
      await p.waitForFunction(() => Number(document.querySelector('#medidor').dataset.nivel) > 0.2, null, { timeout: 8000 });
      assert.equal(await p.textContent('#bt-play'), '■');
      assert.ok(await p.locator('#bt-play.tocando').count());
      await p.keyboard.press('Space');
      await p.waitForFunction(() => document.querySelector('#bt-play').textContent === '▶');
      await p.waitForFunction(() => document.querySelector('#pos').textContent === '1.1.1');
      // The meter falls back to rest after the stop.
      await p.waitForFunction(() => Number(document.querySelector('#medidor').dataset.nivel) === 0, null, { timeout: 8000 });
    });
  });

  test('andamento, tom e nome seguem as regras da barra', async () => {
    await comServidor(async (s) => {
      const p = await abrirTela(browser, s);
      for (const [entrada, esperado] of [['133.3', '133.5'], ['', '124'], ['250', '200']]) {
        await p.fill('#bpm', entrada);
        await p.press('#bpm', 'Enter');
        // The field shows the stored tempo from the command's answer; the mirror follows by event.
        await p.waitForFunction((v) => document.querySelector('#bpm').value === v, esperado);
        await p.waitForFunction((v) => r9uvo.est.p.bpm === Number(v), esperado);
      }
      await p.selectOption('#raiz', '2');
      await p.waitForFunction(() => document.querySelector('#aviso').textContent.startsWith('Tom '));
      assert.equal(await aviso(p).textContent(), 'Tom Ré menor (7A). As notas foram junto.');
      assert.equal(await p.textContent('#camelot'), '7A');
      await p.selectOption('#modo', 'maior');
      await p.waitForFunction(() => document.querySelector('#camelot').textContent === '10B');
      await p.fill('#nome', '   ');
      await p.press('#nome', 'Tab');
      await p.waitForFunction(() => document.title === 'Sem nome · R9 URA');
    });
  });

  test('Novo, ⌘Z e ⌘⇧Z; atalhos não disparam digitando', async () => {
    await comServidor(async (s) => {
      const p = await abrirTela(browser, s);
      await p.click('#bt-novo');
      await p.waitForFunction(() => document.querySelector('#aviso').textContent === 'Projeto novo. ⌘Z volta o anterior.');
      const novo = await p.inputValue('#nome');
      assert.notEqual(novo, 'Demo Q9');
      await p.locator('body').press('Control+z');
      await p.waitForFunction(() => document.querySelector('#nome').value === 'Demo Q9');
      await p.locator('body').press('Control+Shift+z');
      await p.waitForFunction((n) => document.querySelector('#nome').value === n, novo);
      // L toggles the loop, but not while typing in the name field.
      await p.locator('body').press('l');
      await p.waitForSelector('#bt-loop.ligado');
      await p.focus('#nome');
      await p.keyboard.press('l');
      await p.waitForTimeout(200);
      assert.ok(await p.locator('#bt-loop.ligado').count());
      await p.locator('body').press('Control+z');
      await p.locator('body').press('Control+z');
      await p.waitForFunction(() => document.querySelector('#aviso').textContent === 'Nada para desfazer.');
    });
  });

  test('a cópia de trabalho sobrevive a recarregar e a um kill -9', async () => {
    await comServidor(async (s, dados, reiniciar) => {
      let p = await abrirTela(browser, s);
      await p.fill('#nome', 'Faixa que fica');
      await p.press('#nome', 'Enter');
      await p.waitForFunction(() => document.title === 'Faixa que fica · R9 URA');
      await p.reload();
      await p.waitForFunction(() => window.r9uvo && r9uvo.est.p);
      assert.equal(await p.inputValue('#nome'), 'Faixa que fica');
      await p.fill('#bpm', '128');
      await p.press('#bpm', 'Enter');
      await p.waitForTimeout(1200);  // the working copy is written 700 ms after the last edit
      await p.close();
      const s2 = await reiniciar('SIGKILL');
      p = await abrirTela(browser, s2);
      assert.equal(await p.inputValue('#nome'), 'Faixa que fica');
      assert.equal(await p.inputValue('#bpm'), '128');
      // SIGTERM right after an edit writes the pending working copy before leaving.
      await p.fill('#nome', 'Antes do SIGTERM');
      await p.press('#nome', 'Enter');
      await p.waitForFunction(() => document.title === 'Antes do SIGTERM · R9 URA');
      await p.close();
      const s3 = await reiniciar('SIGTERM');
      p = await abrirTela(browser, s3);
      assert.equal(await p.inputValue('#nome'), 'Antes do SIGTERM');
    });
  });

  test('a ponte recusa pedidos sem a chave, de outra origem ou para outro endereço', async () => {
    await comServidor(async (s) => {
      const pedir = (caminho, { metodo = 'POST', cab = {}, corpo = '{"comando":"estado"}' } = {}) =>
        new Promise((ok, falha) => {
          const r = http.request({ host: '127.0.0.1', port: s.porta, path: caminho, method: metodo,
            headers: { Host: `127.0.0.1:${s.porta}`, 'Content-Type': 'application/json', ...cab } }, (res) => {
            let b = '';
            res.on('data', (d) => { b += d; });
            res.on('end', () => ok({ status: res.statusCode, corpo: b, cab: res.headers }));
          });
          r.on('error', falha);
          if (metodo === 'POST') r.end(corpo); else r.end();
        });
      const chave = { 'X-R9-Chave': s.chave };
      assert.equal((await pedir('/ponte/invocar', { cab: chave })).status, 200);
      assert.equal((await pedir('/ponte/invocar')).status, 403);
      assert.equal((await pedir('/ponte/invocar', { cab: { 'X-R9-Chave': '0'.repeat(32) } })).status, 403);
      assert.equal((await pedir('/ponte/invocar', { cab: { ...chave, Origin: 'http://exemplo.com' } })).status, 403);
      assert.equal((await pedir('/ponte/invocar', { cab: { ...chave, Host: 'exemplo.com' } })).status, 403);
      assert.equal((await pedir(`/ponte/eventos?chave=${'f'.repeat(32)}`, { metodo: 'GET' })).status, 403);
      assert.equal((await pedir('/', { metodo: 'GET', cab: { Host: `rebind.exemplo:${s.porta}` } })).status, 403);
      const pagina = await pedir('/', { metodo: 'GET' });
      assert.equal(pagina.status, 200);
      assert.match(pagina.cab['content-security-policy'], /script-src 'self'/);
      assert.equal(pagina.cab['access-control-allow-origin'], undefined);
      const fundo = await pedir('/ponte/invocar', { cab: chave, corpo: '['.repeat(100000) });
      assert.equal(fundo.status, 400);
      const erro = JSON.parse((await pedir('/ponte/invocar', { cab: chave, corpo: '{"comando":"raiz","args":{"raiz":13}}' })).corpo);
      assert.equal(erro.erro, 'Tom inválido.');
    });
  });
});
