// The live board: polls the board's data with its ETag and redraws what changed. Every text
// that comes from a station goes into the page as text, never as markup.
'use strict';
(function () {
  // Band i of the exercise in colour i; a district reached on several bands in its own colour.
  const BAND_COLOURS = ['#80FFFF', '#AAFF80', '#BC53B6', '#435BC5', '#F0C05A', '#9DB4C0'];
  const SEVERAL = '#F38C8C';
  const SILENT_MINUTES = 30;
  const params = new URLSearchParams(window.location.search);
  const interval = Math.max(1, Number(params.get('intervall')) || 5) * 1000;

  let etag = null;
  let data = null;
  let districtShapes = null; // code -> map element

  function el(tag, text, className) {
    const e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = String(text);
    if (className) e.className = className;
    return e;
  }
  function byId(id) { return document.getElementById(id); }
  function bandColour(band, bands) {
    const i = bands.indexOf(band);
    return i >= 0 && i < BAND_COLOURS.length ? BAND_COLOURS[i] : '#999999';
  }
  function districtColour(reached, bands) {
    if (reached.length === 0) return '';
    return reached.length > 1 ? SEVERAL : bandColour(reached[0], bands);
  }
  function dash(value) { return value === null || value === undefined ? '–' : value; }

  function renderStations(d) {
    const body = el('tbody');
    for (const s of d.stations) {
      const tr = el('tr');
      tr.dataset.call = s.call;
      if (s.minutes >= SILENT_MINUTES) tr.className = 'silent';
      tr.append(el('td', s.call, 'call'), el('td', s.category, 'category'), el('td', s.qsos, 'num qsos'),
                el('td', dash(s.score), 'num score'), el('td', dash(s.mults), 'num mults'),
                el('td', dash(s.rate), 'num rate'), el('td', s.minutes + ' min', 'num heard'),
                el('td', s.district, 'district'), el('td', s.source, 'source'));
      body.append(tr);
    }
    byId('stations').tBodies[0].replaceWith(body);
    byId('count').textContent = d.stations.length;
  }

  function renderMap(d) {
    const legend = byId('legend');
    legend.replaceChildren();
    const item = (colour, text) => {
      const li = el('li');
      const sw = el('span', null, 'swatch');
      sw.style.background = colour;
      li.append(sw, document.createTextNode(text));
      legend.append(li);
    };
    d.bands.forEach((b) => item(bandColour(b, d.bands), b));
    item(SEVERAL, 'mehrere Bänder');
    item('#E3E3E3', 'nicht erreicht');

    const unreached = byId('unreached');
    unreached.replaceChildren();
    const names = {};
    for (const district of d.districts) names[district.code] = district.name;
    for (const code of d.unreached) {
      const span = el('span', code);
      span.title = names[code] || '';
      unreached.append(span);
    }
    byId('unreached-count').textContent = d.unreached.length;

    if (!districtShapes) return;
    for (const district of d.districts) {
      const shape = districtShapes[district.code];
      if (!shape) continue;
      shape.style.fill = districtColour(district.bands, d.bands);
      shape.setAttribute('data-bands', district.bands.join(' '));
    }
  }

  function renderRegions(d) {
    const table = byId('regions');
    const head = el('tr');
    head.append(el('th', 'Band'));
    for (const c of d.regions.columns) head.append(el('th', c, 'num'));
    table.tHead.replaceChildren(head);
    const body = el('tbody');
    for (const row of d.regions.rows) {
      const tr = el('tr');
      tr.append(el('th', row.band));
      row.stations.forEach((n) => {
        const td = el('td', n > 0 ? n : '', n > 0 ? 'num reached' : 'num');
        if (n > 0) td.style.background = bandColour(row.band, d.bands);
        tr.append(td);
      });
      body.append(tr);
    }
    table.tBodies[0].replaceWith(body);
  }

  function renderRanking(d) {
    const box = byId('ranking');
    box.replaceChildren();
    for (const group of d.ranking) {
      box.append(el('h3', group.category || '(ohne Kategorie)'));
      const list = el('ol');
      for (const s of group.stations) {
        const li = el('li');
        li.append(el('strong', s.call), document.createTextNode(
          d.points && s.score !== null ? ' – ' + s.score + ' Punkte, ' + s.qsos + ' QSO' : ' – ' + s.qsos + ' QSO'));
        list.append(li);
      }
      box.append(list);
    }
  }

  function renderNotShown(d) {
    const body = el('tbody');
    for (const n of d.notShown) {
      const tr = el('tr');
      tr.dataset.call = n.call;
      tr.append(el('td', n.call, 'call'), el('td', n.received), el('td', n.reason, 'reason'));
      body.append(tr);
    }
    byId('notshown').tBodies[0].replaceWith(body);
    byId('notshown-section').hidden = d.notShown.length === 0;
  }

  function render(d) {
    byId('exercise').textContent = d.exercise + (d.date ? ' am ' + d.date : '');
    byId('now').textContent = d.now;
    byId('exchange-head').textContent = d.exchange || 'Bezirk';
    renderStations(d);
    renderMap(d);
    renderRegions(d);
    renderRanking(d);
    renderNotShown(d);
    document.body.dataset.etag = etag || '';
  }

  async function loadMap() {
    try {
      const reply = await fetch('/board/map.svg');
      const doc = new DOMParser().parseFromString(await reply.text(), 'image/svg+xml');
      const svg = document.importNode(doc.documentElement, true);
      svg.removeAttribute('width');
      svg.removeAttribute('height');
      byId('map').replaceChildren(svg);
      districtShapes = {};
      for (const shape of svg.querySelectorAll('[id^="path_"]')) districtShapes[shape.id.slice(5)] = shape;
      if (data) renderMap(data);
    } catch (e) {
      byId('map').textContent = 'Karte nicht verfügbar';
    }
  }

  async function poll() {
    try {
      const headers = etag ? { 'If-None-Match': etag } : {};
      const reply = await fetch('/board/data.json', { headers: headers });
      if (reply.status === 200) {
        data = await reply.json();
        etag = reply.headers.get('ETag');
        render(data);
      } else if (reply.status !== 304) {
        throw new Error('HTTP ' + reply.status);
      }
      byId('status').textContent = '';
    } catch (e) {
      byId('status').textContent = '· Keine Verbindung zum Server – gezeigt wird der letzte Stand';
    } finally {
      window.setTimeout(poll, interval);
    }
  }

  loadMap();
  poll();
})();
