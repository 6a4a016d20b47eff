// Checks on the page file itself: its encoding and make-up, and the three embedded assets
// decoded byte by byte (no browser involved).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { pageBytes } from './helper.mjs';

const bytes = pageBytes();
const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);

function fontFaces() {
  const block = text.match(/<style>\n(@font-face[\s\S]*?)<\/style>/);
  assert.ok(block, 'font style block');
  return [...block[1].matchAll(/@font-face\{([^}]*)\}/g)].map(m => m[1]);
}

function dataUrl(rule) {
  const m = rule.match(/src:url\(data:font\/woff;base64,([A-Za-z0-9+/=]+)\) format\("woff"\)/);
  assert.ok(m, 'a WOFF data URL with format("woff")');
  return Buffer.from(m[1], 'base64');
}

// WOFF 1.0: header, table directory, and every table inflated to its original length.
function readWoff(buf) {
  assert.equal(buf.toString('latin1', 0, 4), 'wOFF', 'WOFF 1.0 signature');
  assert.equal(buf.readUInt32BE(4), 0x00010000, 'TrueType flavour');
  assert.equal(buf.readUInt32BE(8), buf.length, 'length field');
  const tables = {};
  for (let i = 0, n = buf.readUInt16BE(12); i < n; i++) {
    const e = 44 + 20 * i;
    const tag = buf.toString('latin1', e, e + 4);
    const offset = buf.readUInt32BE(e + 4), compLength = buf.readUInt32BE(e + 8), origLength = buf.readUInt32BE(e + 12);
    const raw = buf.subarray(offset, offset + compLength);
    const data = compLength < origLength ? inflateSync(raw) : raw;
    assert.equal(data.length, origLength, `table ${tag} inflates to its length`);
    tables[tag] = data;
  }
  assert.ok(tables.glyf && tables.loca, 'TrueType outlines');
  assert.ok(!tables['CFF '] && !tables.CFF2, 'no PostScript outlines');
  return tables;
}

function fvarAxes(fvar) {
  const axesOffset = fvar.readUInt16BE(4), count = fvar.readUInt16BE(8), size = fvar.readUInt16BE(10);
  const axes = [];
  for (let i = 0; i < count; i++) {
    const a = axesOffset + i * size;
    axes.push({ tag: fvar.toString('latin1', a, a + 4), min: fvar.readInt32BE(a + 4) / 65536,
                def: fvar.readInt32BE(a + 8) / 65536, max: fvar.readInt32BE(a + 12) / 65536 });
  }
  return axes;
}

test('the text is UTF-8 without BOM, with LF line ends and a final LF', () => {
  assert.notDeepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  assert.ok(!text.includes('\r'), 'no CR');
  assert.ok(text.endsWith('</body></html>\n'));
});

test('the pieces come in order: head, title, font styles, main styles, card, one script', () => {
  assert.ok(text.startsWith('<!doctype html>\n<html>\n<head>\n'));
  const head = text.slice(text.indexOf('<head>') + 6, text.indexOf('</head>'));
  assert.deepEqual(head.trim().split('\n'), [
    '<meta charset="utf-8">', '<meta name="viewport" content="width=device-width,initial-scale=1">']);
  const at = s => {
    const i = text.indexOf(s);
    assert.ok(i >= 0, s);
    return i;
  };
  const order = [at('</head>'), at('<body>'), at('<title>Tolvane Delay</title>'), at('<style>\n@font-face'),
                 text.indexOf('<style>', at('<style>\n@font-face') + 1), at('<div class="unit">'),
                 at('<script>'), at('</script>'), at('</body></html>')];
  assert.deepEqual([...order].sort((a, b) => a - b), order);
  assert.equal(text.slice(at('<body>') + 6, at('<title>')).trim(), '', 'title is the first thing in the body');
  assert.equal(text.match(/<style>/g).length, 2);
  assert.equal(text.match(/<script>/g).length, 1);
  const script = text.slice(at('<script>') + 8, at('</script>')).trim();
  assert.ok(script.startsWith('(() => {') && script.endsWith('})();'), 'one immediately invoked function');
});

test('two font-face rules: "Hanken Grotesk" 400..600 then "VT323", both blocking', () => {
  const [hanken, vt] = fontFaces();
  assert.equal(fontFaces().length, 2);
  assert.match(hanken, /^font-family:"Hanken Grotesk";font-weight:400 600;font-display:block;src:/);
  assert.match(vt, /^font-family:"VT323";font-display:block;src:/);
  assert.doesNotMatch(vt, /font-weight/);
});

test('"Hanken Grotesk" is a variable TrueType WOFF whose weight axis covers 400..600', () => {
  const tables = readWoff(dataUrl(fontFaces()[0]));
  assert.ok(tables.fvar && tables.gvar, 'variable font');
  const axes = fvarAxes(tables.fvar);
  assert.deepEqual(axes.map(a => a.tag), ['wght']);
  assert.ok(axes[0].min <= 400 && axes[0].max >= 600, `axis ${axes[0].min}..${axes[0].max}`);
  assert.equal(axes[0].def, 400);
});

test('"VT323" is a static TrueType WOFF', () => {
  const tables = readWoff(dataUrl(fontFaces()[1]));
  assert.ok(!tables.fvar);
});

test('ORBIN is a square extended WebP of at least 560 px with a separate alpha chunk', () => {
  const m = text.match(/const ORBIN = 'data:image\/webp;base64,([A-Za-z0-9+/=]+)';/);
  assert.ok(m, 'ORBIN constant');
  const webp = Buffer.from(m[1], 'base64');
  assert.equal(webp.toString('latin1', 0, 4), 'RIFF');
  assert.equal(webp.toString('latin1', 8, 12), 'WEBP');
  assert.equal(webp.readUInt32LE(4) + 8, webp.length, 'RIFF size');
  const chunks = [];
  for (let p = 12; p + 8 <= webp.length;) {
    const size = webp.readUInt32LE(p + 4);
    chunks.push({ tag: webp.toString('latin1', p, p + 4), at: p + 8, size });
    p += 8 + size + (size & 1);
  }
  assert.deepEqual(chunks.map(c => c.tag), ['VP8X', 'ALPH', 'VP8 ']);
  const x = chunks[0].at;
  assert.ok(webp[x] & 0x10, 'VP8X alpha flag');
  const w = webp.readUIntLE(x + 4, 3) + 1, h = webp.readUIntLE(x + 7, 3) + 1;
  assert.equal(w, h, 'square');
  assert.ok(w >= 560, `${w} x ${h}`);
  const vp8 = chunks[2].at;
  assert.deepEqual([...webp.subarray(vp8 + 3, vp8 + 6)], [0x9d, 0x01, 0x2a], 'VP8 key frame');
  assert.equal(webp.readUInt16LE(vp8 + 6) & 0x3fff, w);
  assert.equal(webp.readUInt16LE(vp8 + 8) & 0x3fff, h);
});

test('nothing outside the page is referenced', () => {
  const bare = text.replace(/base64,[A-Za-z0-9+/=]+/g, 'base64,');
  assert.ok(!bare.includes('://'), 'no absolute address');
  assert.doesNotMatch(bare, /<(link|img|iframe|object|embed|audio|video|source|base)\b/i);
  assert.doesNotMatch(bare, /@import|\bfetch\(|XMLHttpRequest|\bimport\(|new Worker|sendBeacon|WebSocket|EventSource/);
  for (const [, target] of bare.matchAll(/url\(\s*['"]?([^'")]*)/g))
    assert.match(target, /^(data:|#)/, `url(${target})`);
  for (const [, target] of bare.matchAll(/\b(?:src|href)\s*=\s*["']([^"']*)/g))
    assert.match(target, /^(data:|#)/, `reference ${target}`);
});
