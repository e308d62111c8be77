// The bridge to the application: invocar(comando, args) answers the command's result or throws an
// Error whose message is the application's text; ouvir(fn) gets every event {evento, dados}.
// In the desktop window the host provides window.__PONTE__; in the browser it is HTTP on the same
// origin, with this run's key from the address (#chave=…).

function chaveDaSessao() {
  const m = /(?:^|[#&])chave=([0-9a-f]+)/.exec(location.hash);
  if (m) {
    try { sessionStorage.setItem('r9-chave', m[1]); } catch { /* no storage: the address keeps it */ }
    return m[1];
  }
  try { return sessionStorage.getItem('r9-chave') || ''; } catch { return ''; }
}

const nativa = globalThis.__PONTE__;
const chave = nativa ? '' : chaveDaSessao();

export async function invocar(comando, args = {}) {
  let r;
  if (nativa) {
    r = await nativa.invocar(comando, args);
  } else {
    const resp = await fetch('/ponte/invocar', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-R9-Chave': chave },
      body: JSON.stringify({ comando, args }),
    });
    try { r = await resp.json(); } catch { r = { erro: 'O programa respondeu algo que não entendi.' }; }
  }
  if (r && typeof r === 'object' && typeof r.erro === 'string') throw new Error(r.erro);
  return r;
}

// Calls fn({evento, dados}) for every event; onAberto() each time the stream (re)opens, so the
// caller can ask for the whole state again after a gap.
export function ouvir(fn, onAberto) {
  if (nativa) {
    nativa.ouvir(fn);
    if (onAberto) onAberto();
    return;
  }
  const es = new EventSource('/ponte/eventos?chave=' + encodeURIComponent(chave));
  es.onmessage = (m) => {
    let e;
    try { e = JSON.parse(m.data); } catch { return; }
    fn(e);
  };
  es.onopen = () => { if (onAberto) onAberto(); };
}

// Sends a file's bytes to the application's shelf; answers {arquivo, nome, bytes}.
export async function enviar(arquivo) {
  const resp = await fetch('/ponte/enviar?nome=' + encodeURIComponent(arquivo.name), {
    method: 'POST',
    headers: { 'X-R9-Chave': chave, 'Content-Type': arquivo.type || 'application/octet-stream' },
    body: arquivo,
  });
  const r = await resp.json();
  if (r.erro) throw new Error(r.erro);
  return r;
}

// The address that downloads a file the application made.
export function enderecoBaixar(id) {
  return '/ponte/baixar/' + encodeURIComponent(id) + '?chave=' + encodeURIComponent(chave);
}
