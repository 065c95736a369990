#!/usr/bin/env python3
"""Writes the sample database: an invented trunked system (no real agency's data).

Usage: make_sample.py QUORVANE_CLI OUT_DIR
Writes QVSAMPLE.DBF (talkgroups) and the four reference tables QVSYSTMS, QVFREQS, QVUSERS and
QVCLSSES into OUT_DIR through the command-line tool, so they are made by the program's own rules.
"""
import os
import subprocess
import sys

SYSTEM = "Lakeshore Regional"
USERS = ["Lakeshore Police", "Lakeshore Fire", "Harbor EMS", "Public Works", "County Sheriff",
         "Transit", "Schools", "Interop"]
CLASSES = [("Police", 12, 10), ("Fire", 4, 5), ("EMS", 14, 8), ("Services", 7, 40),
           ("Interop", 28, 1), ("Data", 8, 60)]
FREQUENCIES = [851.0125, 851.2625, 851.5125, 851.7625, 852.0375, 852.3125, 852.5625, 852.8375]
# (talkgroup, channel name, user, class, service)
TALKGROUPS = [
    (16, "PD Disp 1", "Lakeshore Police", "Police", "Dispatch north"),
    (48, "PD Disp 2", "Lakeshore Police", "Police", "Dispatch south"),
    (80, "PD Tac 1", "Lakeshore Police", "Police", "Tactical"),
    (112, "PD Tac 2", "Lakeshore Police", "Police", "Tactical"),
    (144, "PD Detect", "Lakeshore Police", "Police", "Detectives"),
    (176, "PD Traffic", "Lakeshore Police", "Police", "Traffic unit"),
    (208, "PD Records", "Lakeshore Police", "Data", "Records checks"),
    (400, "FD Disp", "Lakeshore Fire", "Fire", "Fire dispatch"),
    (432, "FD Fireground 1", "Lakeshore Fire", "Fire", "Fireground"),
    (464, "FD Fireground 2", "Lakeshore Fire", "Fire", "Fireground"),
    (496, "FD Command", "Lakeshore Fire", "Fire", "Command"),
    (528, "FD Training", "Lakeshore Fire", "Fire", "Training"),
    (800, "EMS Disp", "Harbor EMS", "EMS", "Ambulance dispatch"),
    (832, "EMS Hosp 1", "Harbor EMS", "EMS", "Hospital link"),
    (864, "EMS Hosp 2", "Harbor EMS", "EMS", "Hospital link"),
    (896, "EMS Ops", "Harbor EMS", "EMS", "Operations"),
    (1200, "PW Streets", "Public Works", "Services", "Streets"),
    (1232, "PW Water", "Public Works", "Services", "Water and sewer"),
    (1264, "PW Parks", "Public Works", "Services", "Parks"),
    (1296, "PW Snow", "Public Works", "Services", "Snow removal"),
    (1600, "SO Disp", "County Sheriff", "Police", "Sheriff dispatch"),
    (1632, "SO Tac", "County Sheriff", "Police", "Tactical"),
    (1664, "SO Jail", "County Sheriff", "Police", "Corrections"),
    (1696, "SO Marine", "County Sheriff", "Police", "Marine unit"),
    (2000, "Transit Ops", "Transit", "Services", "Bus operations"),
    (2032, "Transit Sup", "Transit", "Services", "Supervisors"),
    (2064, "Transit Sec", "Transit", "Police", "Transit security"),
    (2400, "School Bus", "Schools", "Services", "School buses"),
    (2432, "School Sec", "Schools", "Services", "Campus security"),
    (2800, "Mutual Aid 1", "Interop", "Interop", "Regional mutual aid"),
    (2832, "Mutual Aid 2", "Interop", "Interop", "Regional mutual aid"),
    (2864, "Events", "Interop", "Interop", "Special events"),
]


def run(cli, args, lines):
    text = "".join("\t".join(str(v) for v in line) + "\n" for line in lines)
    subprocess.run([cli] + args, input=text.encode("cp1252"), check=True, stdout=subprocess.DEVNULL)


def main():
    cli, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name in ["QVSAMPLE", "QVSYSTMS", "QVFREQS", "QVUSERS", "QVCLSSES"]:
        for ext in (".DBF", ".CDX"):
            path = os.path.join(out, name + ext)
            if os.path.exists(path):
                os.remove(path)
    subprocess.run([cli, "ref-init", out], check=True, stdout=subprocess.DEVNULL)
    # SYSTEM BRAND TYPE NOTES DATAFILE TTTYPE BLOCK0-7 BASE OFFSET ENABLEDSLS
    run(cli, ["dbf-append", os.path.join(out, "QVSYSTMS.DBF")],
        [[SYSTEM, "Motorola", "Type II", "Invented sample system", "", 0] + [""] * 8 + ["", "", "ABCDE"]])
    run(cli, ["dbf-append", os.path.join(out, "QVFREQS.DBF")],
        [[SYSTEM, i + 1, f"{f:.4f}", "", "T" if i < 2 else "F", "Control channel" if i < 2 else "",
          "Sample Hill"] for i, f in enumerate(FREQUENCIES)])
    run(cli, ["dbf-append", os.path.join(out, "QVUSERS.DBF")], [[u] for u in USERS])
    run(cli, ["dbf-append", os.path.join(out, "QVCLSSES.DBF")], [list(c) for c in CLASSES])
    sample = os.path.join(out, "QVSAMPLE.DBF")
    subprocess.run([cli, "tg-new", sample], check=True, stdout=subprocess.DEVNULL)
    rows = []
    for i, (tg, name, user, cls, service) in enumerate(TALKGROUPS):
        bank = "ABCDE"[i // 10 % 5]
        # System Talkgroup CH_Name User Class Service Notes Bank Channel Lockout Date CustomTXT
        # CustomNum CustomLog TalkgroupS BeepAlert Record
        rows.append([SYSTEM, tg, name, user, cls, service, "", bank, i % 10 + 1, "F", "01/15/2024", "", "",
                     "F", "", "F", "F"])
    run(cli, ["tg-add", sample], rows)


if __name__ == "__main__":
    main()
