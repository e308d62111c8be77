#!/usr/bin/python3
"""Synthetic mixes for measuring the mastering ceiling and speed against independent meters.

Writes 16-bit stereo WAVs at 44.1 kHz into OUT_DIR:
  quieta.wav     60 s at 124 BPM: kick, hats of differentiated white noise (energy up to the
                 Nyquist frequency), square-wave chords (not band-limited: they alias, as a plain
                 synth does), a sine bass in mono; peaks around -12 dBFS.
  alta.wav       the same song loud (peaks near 0 dBFS, hats brighter) with a wide bass: the
                 right channel's bass runs a quarter period behind the left.
  rosa5min.wav   five minutes of pink noise, independent channels, about -14 dBFS RMS.
  longa60min.wav (only with --longa) sixty minutes of the loud song repeated, for memory checks.

Needs numpy (scripts/deps.sh). The same seed gives the same bytes.
Usage: scripts/gerar-mixes-master.py OUT_DIR [--longa]
"""
import argparse
import os
import wave

import numpy as np

SR = 44100
BPM = 124


def gravar(caminho, l, r):
    x = np.stack([l, r], axis=1)
    x = np.clip(np.round(x * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(caminho, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(x.tobytes())


def musica(segundos, alta, rng):
    n = int(segundos * SR)
    t = np.arange(n) / SR
    batida = 60.0 / BPM
    l = np.zeros(n)
    r = np.zeros(n)

    # Kick on every beat: a falling sine with a fast decay.
    dur = int(0.35 * SR)
    tk = np.arange(dur) / SR
    freq = 50 + 100 * np.exp(-tk * 30)
    kick = np.sin(2 * np.pi * np.cumsum(freq) / SR) * np.exp(-tk * 9)
    # Hat on every off-beat sixteenth: differentiated white noise, 40 ms decay.
    dh = int(0.06 * SR)
    branco = rng.standard_normal(dh + 1)
    hat = np.diff(branco) * np.exp(-np.arange(dh) / SR * 60) * (0.45 if alta else 0.25)
    passo = batida / 4
    k = 0
    while k * passo * SR < n:
        i0 = int(round(k * passo * SR))
        if k % 4 == 0:
            m = min(dur, n - i0)
            l[i0:i0 + m] += 0.9 * kick[:m]
            r[i0:i0 + m] += 0.9 * kick[:m]
        if k % 2 == 1:
            m = min(dh, n - i0)
            pan = 0.8 if (k // 2) % 2 else 1.0
            l[i0:i0 + m] += hat[:m] * pan
            r[i0:i0 + m] += hat[:m] * (1.8 - pan)
        k += 1

    # Square-wave chords, two bars each: Am, F, C, G.
    acordes = [(220.0, 261.63, 329.63), (174.61, 220.0, 261.63), (261.63, 329.63, 392.0), (196.0, 246.94, 293.66)]
    baixos = [55.0, 43.65, 65.41, 49.0]
    compasso2 = 8 * batida
    q = np.zeros(n)
    baixo_l = np.zeros(n)
    baixo_r = np.zeros(n)
    fase_b = 0.0
    for c in range(int(np.ceil(segundos / compasso2))):
        i0 = int(round(c * compasso2 * SR))
        i1 = min(n, int(round((c + 1) * compasso2 * SR)))
        if i0 >= n:
            break
        tt = t[i0:i1]
        for f in acordes[c % 4]:
            q[i0:i1] += np.sign(np.sin(2 * np.pi * f * tt))
        fb = baixos[c % 4]
        fase = 2 * np.pi * fb * (tt - tt[0]) + fase_b
        baixo_l[i0:i1] = np.sin(fase)
        baixo_r[i0:i1] = np.sin(fase - (np.pi / 2 if alta else 0.0))
        fase_b = fase[-1] + 2 * np.pi * fb / SR
    l += 0.08 * q
    r += 0.08 * q
    l += 0.5 * baixo_l
    r += 0.5 * baixo_r

    pico = max(np.max(np.abs(l)), np.max(np.abs(r)))
    ganho = (0.98 if alta else 0.25) / pico
    return l * ganho, r * ganho


def rosa(segundos, rng):
    n = int(segundos * SR)
    canais = []
    for _ in range(2):
        b = np.fft.rfft(rng.standard_normal(n))
        f = np.arange(b.size)
        f[0] = 1
        b /= np.sqrt(f)
        x = np.fft.irfft(b, n)
        canais.append(x * (0.2 / np.sqrt(np.mean(x * x))))
    return canais[0], canais[1]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("pasta")
    p.add_argument("--longa", action="store_true")
    a = p.parse_args()
    os.makedirs(a.pasta, exist_ok=True)
    rng = np.random.default_rng(15)
    gravar(os.path.join(a.pasta, "quieta.wav"), *musica(60, False, rng))
    l, r = musica(60, True, rng)
    gravar(os.path.join(a.pasta, "alta.wav"), l, r)
    gravar(os.path.join(a.pasta, "rosa5min.wav"), *rosa(300, rng))
    if a.longa:
        with wave.open(os.path.join(a.pasta, "longa60min.wav"), "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(SR)
            x = np.stack([l, r], axis=1)
            quadros = np.clip(np.round(x * 32767.0), -32768, 32767).astype("<i2").tobytes()
            for _ in range(60):
                w.writeframes(quadros)


if __name__ == "__main__":
    main()
