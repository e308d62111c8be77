#!/usr/bin/env python3
"""Tempo detection on the loop test set: our detector (r9ura analisar), bpm-tools and aubio.

Usage: scripts/comparar-bpm.py R9URA LOOPS_DIR
  R9URA      the r9ura executable
  LOOPS_DIR  a folder written by scripts/gerar-loops.py (it holds loops.csv)

For each loop and tool: the tempo found, then a summary of how many were exact, within 0.5 BPM,
and at half or double the tempo (within 0.5 BPM of it). bpm-tools is given the detector's own
range, 70 to 180 BPM (its default is 84 to 146); aubio's tempo is 60 / the mean of the intervals
between the beats `aubio beat` prints, taking those within 10 % of the median interval. Needs sox, bpm-tools and aubio-tools (scripts/deps.sh).
"""
import csv
import json
import os
import statistics
import subprocess
import sys


def nosso(r9ura, caminho):
    saida = subprocess.run([r9ura, "analisar", "--json", caminho], capture_output=True, text=True)
    try:
        v = json.loads(saida.stdout)[0].get("bpmOuvido")
    except (ValueError, IndexError):
        return None
    return v


def bpm_tools(caminho):
    sox = subprocess.Popen(["sox", caminho, "-t", "raw", "-r", "44100", "-e", "float", "-c", "1", "-"],
                           stdout=subprocess.PIPE)
    bpm = subprocess.run(["bpm", "-m", "70", "-x", "180", "-f", "%0.2f"], stdin=sox.stdout,
                         capture_output=True, text=True)
    sox.stdout.close()
    sox.wait()
    try:
        return float(bpm.stdout.strip())
    except ValueError:
        return None


def aubio(caminho):
    saida = subprocess.run(["aubio", "beat", caminho], capture_output=True, text=True)
    tempos = []
    for linha in saida.stdout.split():
        try:
            tempos.append(float(linha))
        except ValueError:
            pass
    if len(tempos) < 3:
        return None
    intervalos = [b - a for a, b in zip(tempos, tempos[1:]) if b > a]
    # The beat times fall on aubio's 512-sample hop, so one interval is coarse: average the
    # intervals within 10 % of the median (missed or extra beats left out).
    med = statistics.median(intervalos)
    perto = [i for i in intervalos if abs(i - med) <= 0.1 * med]
    return round(60.0 / statistics.mean(perto), 2)


def classe(achado, certo):
    if achado is None:
        return "nada"
    if achado == certo:
        return "exato"
    if abs(achado - certo) <= 0.5:
        return "0,5"
    if abs(achado - certo / 2) <= 0.5 or abs(achado - certo * 2) <= 0.5:
        return "metade/dobro"
    return "errado"


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    r9ura, pasta = sys.argv[1], sys.argv[2]
    with open(os.path.join(pasta, "loops.csv")) as f:
        casos = list(csv.DictReader(f))
    ferramentas = [("r9ura", lambda c: nosso(r9ura, c)), ("bpm-tools", bpm_tools), ("aubio", aubio)]
    contagem = {n: {"exato": 0, "0,5": 0, "metade/dobro": 0, "errado": 0, "nada": 0} for n, _ in ferramentas}
    print("%-11s %7s %-10s %-9s %10s %10s %10s" % ("arquivo", "bpm", "estilo", "começo", *[n for n, _ in ferramentas]))
    for c in casos:
        certo = float(c["bpm"])
        linha = []
        for nome, f in ferramentas:
            v = f(os.path.join(pasta, c["arquivo"]))
            k = classe(v, certo)
            contagem[nome][k] += 1
            marca = {"exato": "", "0,5": "~", "metade/dobro": "½", "errado": "✗", "nada": "✗"}[k]
            linha.append(("-" if v is None else "%g" % v) + marca)
        print("%-11s %7g %-10s %-9s %10s %10s %10s" % (c["arquivo"], certo, c["estilo"], c["comeco"], *linha), flush=True)
    n = len(casos)
    print("\n%-10s %6s %12s %13s %7s" % ("", "exato", "até 0,5 BPM", "metade/dobro", "outro"))
    for nome, _ in ferramentas:
        k = contagem[nome]
        print("%-10s %3d/%d %9d/%d %10d/%d %4d/%d" % (nome, k["exato"], n, k["exato"] + k["0,5"], n,
                                                      k["metade/dobro"], n, k["errado"] + k["nada"], n))
    return 0


if __name__ == "__main__":
    sys.exit(main())
