// Starts `r9ura servir` with the null output on a data folder, and a headless Debian Chromium.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

const RAIZ = resolve(import.meta.dirname, '..', '..');
export const R9 = process.env.R9URA || join(RAIZ, 'build', 'dev', 'src', 'cli', 'r9ura');

export function pastaNova() {
  return mkdtempSync(join(tmpdir(), 'r9-tela-'));
}

export function apagar(pasta) {
  rmSync(pasta, { recursive: true, force: true });
}

// Resolves to { processo, endereco, base, chave, porta } once the address is printed.
export function servir(dados, extra = []) {
  return new Promise((ok, falha) => {
    const processo = spawn(R9, ['servir', '--saida', 'nula', '--dados', dados, '--porta', '0', ...extra], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let erro = '';
    processo.stderr.on('data', (d) => { erro += d; });
    processo.on('error', falha);
    processo.on('exit', (c) => falha(new Error(`r9ura servir saiu (${c}): ${erro}`)));
    const linhas = createInterface({ input: processo.stdout });
    linhas.once('line', (endereco) => {
      const u = new URL(endereco);
      const chave = /chave=([0-9a-f]+)/.exec(u.hash)[1];
      ok({ processo, endereco, base: `${u.protocol}//${u.host}`, porta: Number(u.port), chave });
    });
  });
}

export function parar(s, sinal = 'SIGTERM') {
  return new Promise((ok) => {
    if (s.processo.exitCode !== null || s.processo.signalCode !== null) return ok(s.processo.exitCode);
    s.processo.removeAllListeners('exit');
    s.processo.once('exit', (c, sig) => ok(c ?? sig));
    s.processo.kill(sinal);
  });
}

export function navegador() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

// A page on the server's address, with the shell drawn from the application's state.
// The first-start tutorial is skipped unless `tutorial` is asked for.
export async function abrirTela(browser, s, { tutorial = false } = {}) {
  const pagina = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  const erros = [];
  pagina.on('pageerror', (e) => erros.push(String(e)));
  // The boot asks whether the DJ app is served beside the program; here it is not (a 404 by design).
  pagina.on('console', (m) => {
    if (m.type() === 'error' && !(m.location().url || '').endsWith('/dj/index.html')) erros.push(m.text());
  });
  await pagina.goto(s.endereco);
  await pagina.waitForFunction(() => window.r9uvo && window.r9uvo.est.p && document.querySelector('#rolo .arr'));
  if (!tutorial) await pagina.evaluate(() => document.querySelector('.tut [data-t="pular"]')?.click());
  pagina.erros = erros;
  return pagina;
}

// Runs `fn(pagina)` on a page of a fresh server with its own data folder, then checks that the
// page logged no error and stops the server.
export async function comTela(browser, fn) {
  const dados = pastaNova();
  const s = await servir(dados);
  try {
    const p = await abrirTela(browser, s);
    await fn(p);
    if (p.erros.length) throw new Error('erros na página: ' + p.erros.join('; '));
  } finally {
    await parar(s);
    apagar(dados);
  }
}
