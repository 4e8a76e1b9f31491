#!/usr/bin/env python3
"""A synthetic exercise for the log server's live board: N stations send their native-log
backups every few seconds (their logs growing), a few of them score posts instead.

    tools/board_exercise.py http://127.0.0.1:8080 --stations 50 --rounds 10 --pause 5

Run the server with --exercise-date set to today (UTC) and enough uploads per minute for one
sender address (--uploads-per-minute 1000 --score-posts-per-minute 1000), since every station
posts from this machine."""
import argparse
import datetime
import json
import random
import time
import urllib.request
import uuid
from pathlib import Path

DATA = Path(__file__).resolve().parent.parent / "data"


def districts():
    rows = (DATA / "contestsettings" / "ZEFA_40_80.csv").read_text(encoding="utf-8").splitlines()[1:]
    return [r.split(";")[1] for r in rows if r.count(";") >= 3]


def native_log(call, district, category, qsos, date):
    config = {"Stationcall": call, "Contestdate": date, "Category": category, "Mydistrict": district,
              "OffgridTrue": "False", "Contestdefinitionfile": "ZEFA_40m_80m.contest"}
    log = {str(i): [str(i)] + q for i, q in enumerate(qsos)}
    return json.dumps([config, log], indent=2, ensure_ascii=True).encode()


def post_backup(base, call, body):
    boundary = uuid.uuid4().hex
    parts = (f'--{boundary}\r\nContent-Disposition: form-data; name="call_sign"\r\n\r\n{call}\r\n'
             f'--{boundary}\r\nContent-Disposition: form-data; name="logfile"; filename="submitzefa.tmp.ZEFA"\r\n\r\n'
             ).encode() + body + f"\r\n--{boundary}--\r\n".encode()
    req = urllib.request.Request(base + "/cgi-bin/zefafileupload.cgi", data=parts,
                                 headers={"Content-Type": f"multipart/form-data; boundary={boundary}"})
    urllib.request.urlopen(req, timeout=10).read()


def post_score(base, call, category, score, qsos, stamp):
    xml = (f'<?xml version="1.0"?><dynamicresults><contest>ZEFA 80/40m</contest><call>{call}</call>'
           f'<class ops="SINGLE-OP" mode="{category}" power="LOW" bands="ALL" transmitter="ONE" assisted="NON-ASSISTED"/>'
           f'<score>{score}</score><timestamp>{stamp}</timestamp>'
           f'<breakdown><qso band="total" mode="ALL">{qsos}</qso></breakdown></dynamicresults>')
    req = urllib.request.Request(base + "/score", data=xml.encode(), headers={"Content-Type": "text/xml"})
    urllib.request.urlopen(req, timeout=10).read()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("base")
    ap.add_argument("--stations", type=int, default=50)
    ap.add_argument("--rounds", type=int, default=10)
    ap.add_argument("--pause", type=float, default=5)
    ap.add_argument("--seed", type=int, default=7)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    codes = districts()
    # Most districts get reached, some stay dark; a few stations go quiet.
    reachable = rnd.sample(codes, int(len(codes) * 0.8))
    stations = []
    for i in range(args.stations):
        call = f"OE{rnd.randint(1, 9)}{''.join(rnd.choice('ABCDEFGHKLMNPRSTWXZ') for _ in range(3))}"
        stations.append({"call": call, "district": rnd.choice(codes), "qsos": [],
                         "category": rnd.choice(["SSB", "SSB", "CW", "MIX", "Newcomer"]),
                         "poster": i % 10 == 9, "quiet": i % 12 == 5})
    now = datetime.datetime.now(datetime.timezone.utc)
    start = now - datetime.timedelta(minutes=50)
    for rnd_no in range(args.rounds):
        for s in stations:
            if s["quiet"] and rnd_no > 0:
                continue
            for _ in range(rnd.randint(1, 6)):
                t = start + datetime.timedelta(minutes=rnd.uniform(0, 50 + rnd_no))
                band = rnd.choice(["80", "80", "40"])
                mode = "CW" if s["category"] == "CW" or (s["category"] == "MIX" and rnd.random() < 0.3) else "SSB"
                other = f"OE{rnd.randint(1, 9)}{''.join(rnd.choice('ABCDEFGHKLMNPRSTWXZ') for _ in range(3))}"
                s["qsos"].append([t.strftime("%Y-%m-%d %H%M%S"), other, band, mode, "59", "59",
                                  rnd.choice(reachable), "", "", "", ""])
            s["qsos"].sort(key=lambda q: q[0])
            if s["poster"]:
                n = len(s["qsos"])
                post_score(args.base, s["call"], s["category"], n * rnd.randint(8, 14), n,
                           datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M:%S"))
            else:
                post_backup(args.base, s["call"], native_log(s["call"], s["district"], s["category"], s["qsos"],
                                                            now.strftime("%Y-%m-%d")))
        print(f"round {rnd_no + 1}: {len(stations)} stations sent", flush=True)
        if rnd_no + 1 < args.rounds:
            time.sleep(args.pause)


if __name__ == "__main__":
    main()
