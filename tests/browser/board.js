// Drives the live board in headless chromium while stations send their backups and a score
// post to the server. Usage: node board.js BASE_URL. Writes "advance N" on standard output
// when the server's clock should move N minutes on, and waits for "ok" on standard input.
// Exits 0 when every check held; otherwise names the failed check on standard error.
'use strict';
const puppeteer = require('puppeteer-core');
const readline = require('readline');

const base = process.argv[2];
const SEVERAL = 'rgb(243, 140, 140)';
const BAND_40 = 'rgb(170, 255, 128)';
const BAND_80 = 'rgb(128, 255, 255)';

const lines = readline.createInterface({ input: process.stdin });
const pending = [];
lines.on('line', (line) => { const next = pending.shift(); if (next) next(line); });
function advanceClock(minutes) {
  return new Promise((resolve) => {
    pending.push(resolve);
    process.stdout.write('advance ' + minutes + '\n');
  });
}

function nativeLog(call, definition, qsos) {
  const config = {
    Stationcall: call, Contestdate: '2026-10-26', Category: 'SSB', Mydistrict: 'AM',
    OffgridTrue: 'False', Contestdefinitionfile: definition,
  };
  const log = {};
  qsos.forEach((q, i) => {
    const [time, other, band, mode, exchange] = q.split(' ');
    log[String(i)] = [String(i), '2026-10-26 ' + time + '00', other, band, mode, '59', '59', exchange, '', '', '', ''];
  });
  return JSON.stringify([config, log], null, 2);
}

async function sendBackup(call, definition, qsos) {
  const form = new FormData();
  form.append('call_sign', call);
  form.append('logfile', new Blob([nativeLog(call, definition, qsos)]), 'submitzefa.tmp.ZEFA');
  const reply = await fetch(base + '/cgi-bin/zefafileupload.cgi', { method: 'POST', body: form });
  const text = await reply.text();
  if (reply.status !== 200 || !text.includes('md5">')) throw new Error('backup of ' + call + ' not stored: ' + text);
  return text;
}

async function sendScore(xml) {
  const reply = await fetch(base + '/score', { method: 'POST', body: xml, headers: { 'Content-Type': 'text/xml' } });
  return { status: reply.status, text: await reply.text() };
}

function check(condition, what) {
  if (!condition) throw new Error('check failed: ' + what);
}

async function main() {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    // As root (CI) chromium runs only without its sandbox.
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'],
  });
  try {
    const page = await browser.newPage();
    let notModified = 0;
    const outside = [];
    page.on('response', (r) => { if (r.url().includes('/board/data.json') && r.status() === 304) notModified++; });
    page.on('request', (r) => { if (!r.url().startsWith(base)) outside.push(r.url()); });
    await page.goto(base + '/board?intervall=1', { waitUntil: 'load' });
    await page.waitForSelector('#map svg [id="path_WI"]', { timeout: 15000 });
    await page.waitForFunction(() => document.getElementById('exercise').textContent.includes('ZEFA 80/40m'),
                               { timeout: 15000 });
    // Marks this page: a reload would lose it.
    await page.evaluate(() => { window.stillTheSamePage = true; });
    check(await page.$$eval('#stations tbody tr', (rows) => rows.length) === 0, 'empty board at start');

    // A backup of another exercise is stored but not shown; the board names it with the reason.
    await sendBackup('OE7CCC', 'ZOLT_Kurzwelle.contest', ['0501 OE1XYZ 80 SSB WI']);
    await sendBackup('OE3AAA', 'ZEFA_40m_80m.contest', ['0501 OE1XYZ 80 SSB WI', '0505 OE5ABC 40 SSB LL']);
    await sendBackup('OE5BBB', 'ZEFA_40m_80m.contest', ['0510 OE1XYZ 40 CW WI', '0520 OE3XYZ 80 CW AM']);

    await page.waitForFunction(() => document.querySelectorAll('#stations tbody tr').length === 2, { timeout: 15000 });
    const calls = await page.$$eval('#stations tbody td.call', (cells) => cells.map((c) => c.textContent));
    check(JSON.stringify(calls) === JSON.stringify(['OE3AAA', 'OE5BBB']), 'rows of both stations, not OE7CCC: ' + calls);
    const notShown = await page.$eval('#notshown tbody', (e) => e.textContent);
    check(notShown.includes('OE7CCC') && notShown.includes('anderen Übung (ZOLT_Kurzwelle.contest)'),
          'the other exercise\'s backup named with its reason: ' + notShown);
    const fill = (code) => page.$eval('#map svg [id="path_' + code + '"]', (e) => getComputedStyle(e).fill);
    check(await fill('WI') === SEVERAL, 'WI reached on 80 and 40: ' + await fill('WI'));
    check(await fill('LL') === BAND_40, 'LL reached on 40: ' + await fill('LL'));
    check(await fill('AM') === BAND_80, 'AM reached on 80: ' + await fill('AM'));
    check(await fill('SA') === 'rgb(227, 227, 227)', 'SA not reached keeps the template colour: ' + await fill('SA'));
    check((await page.$eval('#unreached', (e) => e.textContent)).includes('SA'), 'SA listed as not reached');
    const score = await page.$eval('#stations tr[data-call="OE3AAA"] td.score', (e) => e.textContent);
    check(score === '12', 'OE3AAA scores 12: ' + score);

    // A score post whose call holds markup shows the markup as text.
    const posted = await sendScore('<?xml version="1.0"?><dynamicresults><contest>ZEFA 80/40m</contest>' +
      '<call>&lt;img src=x onerror=alert(1)&gt;</call><class ops="SINGLE-OP" mode="CW" power="LOW"/>' +
      '<score>77</score><timestamp>2026-10-26 05:59:00</timestamp>' +
      '<breakdown><qso band="80" mode="CW">9</qso></breakdown></dynamicresults>');
    check(posted.status === 400, 'a call with blanks is refused: ' + posted.status + ' ' + posted.text);
    const html = await sendScore('<?xml version="1.0"?><dynamicresults><contest>ZEFA 80/40m</contest>' +
      '<call>&lt;b&gt;OE9XSS&lt;/b&gt;</call><class ops="SINGLE-OP" mode="CW" power="LOW"/>' +
      '<score>77</score><timestamp>2026-10-26 05:59:00</timestamp>' +
      '<breakdown><qso band="80" mode="CW">9</qso></breakdown></dynamicresults>');
    check(html.status === 200, 'score post taken: ' + html.status + ' ' + html.text);
    await page.waitForFunction(() => document.querySelectorAll('#stations tbody tr').length === 3, { timeout: 15000 });
    const shown = await page.$$eval('#stations tbody td.call', (cells) => cells.map((c) => c.textContent));
    check(shown.includes('<B>OE9XSS</B>'), 'the call shown as text: ' + shown);
    check(await page.$$eval('#stations b, #ranking b', (e) => e.length) === 0, 'no markup from the call in the page');
    const posts = await page.$eval('#stations tr[data-call="<B>OE9XSS</B>"] td.score', (e) => e.textContent);
    check(posts === '77', 'posted score shown: ' + posts);

    // Time passes: "nicht gehört seit" follows, and stations silent for 30 minutes are marked.
    const heard = () => page.$eval('#stations tr[data-call="OE3AAA"] td.heard', (e) => e.textContent);
    check(await heard() === '0 min', 'just heard: ' + await heard());
    await advanceClock(31);
    await page.waitForFunction(
      () => document.querySelector('#stations tr[data-call="OE3AAA"] td.heard').textContent === '31 min',
      { timeout: 15000 });
    check(await page.$eval('#stations tr[data-call="OE3AAA"]', (e) => e.classList.contains('silent')), 'marked silent');
    // A new backup brings the station back.
    await sendBackup('OE3AAA', 'ZEFA_40m_80m.contest', ['0501 OE1XYZ 80 SSB WI', '0505 OE5ABC 40 SSB LL', '0530 OE1XYZ 40 SSB WI']);
    await page.waitForFunction(
      () => document.querySelector('#stations tr[data-call="OE3AAA"] td.heard').textContent === '0 min',
      { timeout: 15000 });
    check(await page.evaluate(() => window.stillTheSamePage === true), 'no reload happened');
    // Nothing changes from here on (the server's clock is the test's), so the next poll must be
    // answered with 304; wait for it rather than hope one fell between the steps above.
    const until = Date.now() + 15000;
    while (notModified === 0 && Date.now() < until) await new Promise((done) => setTimeout(done, 100));
    check(notModified > 0, 'unchanged data answered 304');
    check(outside.length === 0, 'nothing loaded from elsewhere: ' + outside.join(' '));
  } finally {
    await browser.close();
  }
}

main().then(() => { lines.close(); process.exit(0); })
  .catch((e) => { process.stderr.write(String(e && e.stack || e) + '\n'); process.exit(1); });
