#!/usr/bin/env python3
"""Derives the short test graphs in graphs/ from the oracle's example graphs.

    python3 derivar.py ORACLE_EXAMPLES_DIR

Graphs made only of sources, gains, filters and compressors are shortened by scaling every
automation time, start/stop and suspend time (never param values or buffer offsets); graphs with
buffers or delay lines are cut to fewer frames instead (rendering is causal, so a cut graph renders
the head of the full one). Graphs named own-*.json are ours and are not touched.
"""
import json
import os
import sys

ESCALA = 5512  # frames of a time-scaled graph
LIMITE = 8820  # frames kept of a cut graph, unless listed below
CORTE = {"delay-feedback-lowpass": 22050, "buffer-source-offset-duration": 14112, "biquad-types": 4410,
         "buffer-generators": 2205, "oscillator-periodic-wave": 4410}
ESCALAVEIS = {"constantSource", "channelMerger", "gain", "oscillator", "stereoPanner", "biquad",
              "dynamicsCompressor"}
# Argument positions holding times, per automation method.
TEMPOS = {"setValueAtTime": [2], "linearRampToValueAtTime": [2], "exponentialRampToValueAtTime": [2],
          "setTargetAtTime": [2, 3], "setValueCurveAtTime": [2, 3], "cancelScheduledValues": [1],
          "cancelAndHoldAtTime": [1]}


def escalar_eventos(evs, f):
    for e in evs:
        for i in TEMPOS[e[0]]:
            e[i] = e[i] * f


def escalar_no(n, f):
    for p in n.get("params", {}).values():
        escalar_eventos(p.get("events", []), f)
    if "start" in n:
        n["start"] = [n["start"][0] * f] + n["start"][1:] if isinstance(n["start"], list) else n["start"] * f
    if "stop" in n:
        n["stop"] = n["stop"] * f


def derivar(g, nome):
    tipos = {n["type"] for n in g["nodes"]}
    for s in g.get("suspends", []):
        tipos |= {n["type"] for n in s.get("nodes", [])}
    escalavel = tipos <= ESCALAVEIS and not g.get("buffers")
    alvo = ESCALA if escalavel else CORTE.get(nome, LIMITE)
    if g["length"] <= alvo:
        return g
    if escalavel:
        f = alvo / g["length"]
        for n in g["nodes"]:
            escalar_no(n, f)
        for s in g.get("suspends", []):
            s["time"] *= f
            for n in s.get("nodes", []):
                escalar_no(n, f)
            for evs in s.get("automation", {}).values():
                escalar_eventos(evs, f)
            for k in s.get("stop", {}):
                s["stop"][k] *= f
        g["comment"] = g.get("comment", "") + f" [times scaled by {f:g} for the test fixture]"
    else:
        g["comment"] = g.get("comment", "") + f" [cut to {alvo} frames for the test fixture]"
    g["length"] = alvo
    return g


def main():
    origem = sys.argv[1]
    destino = os.path.join(os.path.dirname(os.path.abspath(__file__)), "graphs")
    for arq in sorted(os.listdir(origem)):
        if not arq.endswith(".json"):
            continue
        nome = arq[:-5]
        with open(os.path.join(origem, arq)) as f:
            g = json.load(f)
        g = derivar(g, nome)
        with open(os.path.join(destino, arq), "w") as f:
            json.dump(g, f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
