#!/usr/bin/env python3
"""Confere que dois executáveis exportam o mesmo set do Ableton para a demo (ou um projeto).

Uso: scripts/als-igual.py R9URA_A R9URA_B [PROJETO.r9uvo]

Exporta com cada um, abre os dois ZIPs e compara entrada por entrada: nomes na mesma ordem, os
mesmos bytes em cada áudio e o mesmo XML do .als (depois do gunzip). Só a hora da exportação
pode mudar entre as duas execuções: as datas do ZIP e os LastModDate do XML não entram na
comparação. Sai com 0 quando tudo é igual; senão diz a primeira diferença.
"""
import gzip
import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path


def exportar(exe, projeto, pasta):
    saida = Path(pasta) / "set.zip"
    args = [exe, "als", projeto] if projeto else [exe, "als", "--demo"]
    subprocess.run(args + ["-o", str(saida)], check=True, stdout=subprocess.DEVNULL)
    entradas = []
    with zipfile.ZipFile(saida) as z:
        for info in z.infolist():
            dados = z.read(info)
            if info.filename.endswith(".als"):
                dados = gzip.decompress(dados)
                dados = re.sub(rb'<LastModDate Value="\d+"', b'<LastModDate Value=""', dados)
            entradas.append((info.filename, dados))
    return entradas


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    projeto = sys.argv[3] if len(sys.argv) == 4 else None
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        ea = exportar(sys.argv[1], projeto, a)
        eb = exportar(sys.argv[2], projeto, b)
    if [n for n, _ in ea] != [n for n, _ in eb]:
        print("entradas diferentes:", [n for n, _ in ea], [n for n, _ in eb])
        return 1
    for (nome, da), (_, db) in zip(ea, eb):
        if da != db:
            i = next((k for k in range(min(len(da), len(db))) if da[k] != db[k]), min(len(da), len(db)))
            print(f"{nome}: difere no byte {i} ({len(da)} e {len(db)} bytes)")
            print("  A:", da[max(0, i - 80):i + 80])
            print("  B:", db[max(0, i - 80):i + 80])
            return 1
    print(f"iguais: {len(ea)} entradas, {sum(len(d) for _, d in ea)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
