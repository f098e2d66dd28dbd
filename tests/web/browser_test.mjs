// The web page in a real browser: still frames against mirvane-render, the
// gallery, the editor's paste and copy paths, the message for broken texts,
// keyboard reach, reduced motion, the icon, the source link and the
// download section of a site built with downloads.
//
//   node tests/web/browser_test.mjs SITE_FOLDER MIRVANE_RENDER SHOT_FOLDER DOWNLOADS_SITE DOWNLOADS_FOLDER
//
// DOWNLOADS_SITE is the same page built with --with-downloads DOWNLOADS_FOLDER.
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {gunzipSync} from 'node:zlib';
import {Browser, serveFolder, sleep, STATE_MS} from './cdp.mjs';

const [site, renderTool, shots, downloadsSite, downloadsFolder, installedSite] = process.argv.slice(2);
if (!site || !renderTool || !shots || !downloadsSite || !downloadsFolder) {
  console.error('usage: browser_test.mjs SITE_FOLDER MIRVANE_RENDER SHOT_FOLDER DOWNLOADS_SITE DOWNLOADS_FOLDER');
  process.exit(2);
}
mkdirSync(shots, {recursive: true});

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures++;
    console.log(`FAIL: ${what}`);
  }
}

const BUILT_IN = Object.fromEntries(execFileSync(renderTool, ['--config-dir', mkdtempSync(join(tmpdir(), 'mv-empty-')), '--list-presets'], {encoding: 'utf8'})
  .trim().split('\n').map((line) => line.split('\t')).map(([, name, text]) => [name, text]));
const NOT_A_PRESET = "This is not a preset text: a preset text is a name, a bar '|' and 92 digits";

// SHA-256 of frame k's RGB bytes as mirvane-render writes them.
function renderedFrameHash(text, seed, frame) {
  const folder = mkdtempSync(join(tmpdir(), 'mv-frames-'));
  try {
    execFileSync(renderTool, ['--preset-text', text, '--seed', String(seed), '--frames', String(frame + 1), '--out', join(folder, 'f%d.ppm')]);
    const ppm = readFileSync(join(folder, `f${frame}.ppm`));
    // "P6\n<w> <h>\n255\n", then the pixels
    let offset = 0;
    for (let lines = 0; lines < 3; offset++) if (ppm[offset] === 0x0a) lines++;
    return createHash('sha256').update(ppm.subarray(offset)).digest('hex');
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
}

// A preset text from its fields, the palette as 27 numbers (reds, greens, blues).
function preset(name, style, levels, count, radius, tile, palette) {
  const three = (n) => String(n).padStart(3, '0');
  return `${name}|${style}${levels}${three(count)}${three(radius)}${three(tile)}${palette.map(three).join('')}`;
}
const RAMP = [0, 40, 80, 120, 160, 200, 240, 255, 255, 0, 0, 0, 64, 128, 192, 255, 255, 255, 255, 128, 0, 0, 0, 0, 128, 255, 255];

const STILL_CASES = [
  {what: 'Cow, Flat', text: BUILT_IN['Cow'], seed: 1, frame: 0},
  {what: 'Lava, Soft', text: BUILT_IN['Lava'], seed: 7, frame: 12},
  {what: 'Sugar, Goo', text: BUILT_IN['Sugar'], seed: 123456789, frame: 30},
  {what: 'Blue Ghost, the largest seed', text: BUILT_IN['Blue Ghost'], seed: '9999999999999999999', frame: 3},
  {what: 'Black Fog, seed 0', text: BUILT_IN['Black Fog'], seed: 0, frame: 40},
  {what: 'Negative', text: BUILT_IN['Negative'], seed: 42, frame: 5},
  {what: 'Goo on a small tile folded under big blobs', text: preset('Small', 2, 8, 128, 128, 40, RAMP), seed: 5, frame: 9},
  {what: 'Soft, odd tile, radius past the windows\' range', text: preset('Wide', 1, 8, 7, 144, 97, RAMP), seed: 6, frame: 6},
  {what: 'hand-edited values past every limit, a name that needs encoding', text: preset('A&B=C #%+ é', 7, 9, 999, 999, 999, RAMP), seed: 3, frame: 2},
  {what: 'Flat, nine levels asked', text: preset('Nine', 0, 9, 40, 64, 99, RAMP), seed: 11, frame: 4},
  {what: 'a tile of 2 and no blobs', text: preset('Empty', 1, 8, 0, 16, 2, RAMP), seed: 8, frame: 1},
];

async function testStillFrames(page, url) {
  for (const c of STILL_CASES) {
    const expected = `frame ${c.frame} sha256 ${renderedFrameHash(c.text, c.seed, c.frame)}`;
    await page.goto(`${url}index.html#preset=${encodeURIComponent(c.text)}&seed=${c.seed}&frame=${c.frame}`);
    const title = await page.waitFor('document.title.startsWith("frame ") && document.title');
    check(title === expected, `still frame, ${c.what}: page says "${title}", mirvane-render "${expected}"`);
  }
  await page.goto(`${url}index.html#preset=${encodeURIComponent('Broken|0x016048200')}&seed=1&frame=0`);
  const message = await page.waitFor('document.body.dataset.ready && document.getElementById("message").textContent');
  check(message === "'x' is not a valid integer value", `still frame of a broken text shows "${message}"`);
  check(!(await page.eval('document.title.startsWith("frame")')), 'a broken text still gave a frame title');
}

// A fingerprint of each gallery canvas's pixels.
const CARD_PRINTS = `Array.from(document.querySelectorAll('#cards canvas'), (c) => {
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 2166136261, colours = new Set();
  for (let i = 0; i < d.length; i += 4) { h = Math.imul(h ^ d[i] ^ (d[i + 1] << 8) ^ (d[i + 2] << 16), 16777619); if (i % 64 === 0) colours.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]); }
  return c.width + 'x' + c.height + ':' + (h >>> 0) + ':' + colours.size;
})`;

// The value of an expression once it is truthy, or null when it is not within
// the time: what a check waits for, since a busy machine may be slow to draw.
async function settle(page, expression, timeoutMs = STATE_MS) {
  try {
    return await page.waitFor(expression, timeoutMs);
  } catch (e) {
    return null;
  }
}

async function testGallery(page, url) {
  await page.goto(`${url}index.html`);
  await page.waitFor('document.body.dataset.ready === "true"');
  const names = await page.eval('Array.from(document.querySelectorAll("#cards .card span"), (s) => s.textContent)');
  check(JSON.stringify(names) === JSON.stringify(Object.keys(BUILT_IN)), `gallery names: ${names}`);
  const sizes = await page.eval('Array.from(document.querySelectorAll("#cards canvas"), (c) => c.width)');
  const expectedSizes = Object.values(BUILT_IN).map((text) => Number(text.split('|')[1].slice(8, 11)));
  check(JSON.stringify(sizes) === JSON.stringify(expectedSizes), `each card draws its preset's tile: ${sizes}`);
  const first = await page.eval(CARD_PRINTS);
  const everyCardMoved = `(() => { const now = ${CARD_PRINTS}, first = ${JSON.stringify(first)};
    return now.every((print, i) => print !== first[i]) && now; })()`;
  const second = (await settle(page, everyCardMoved)) || (await page.eval(CARD_PRINTS));
  first.forEach((print, i) => {
    check(second[i] !== print, `card ${names[i]} did not move`);
    check(Number(print.split(':')[2]) > 1, `card ${names[i]} shows a single colour`);
  });
  check(new Set(second).size === 18, 'two cards show the same picture');
  // The page measures itself over 25 ticks and then publishes the figures.
  const timing = await settle(page, 'window.mirvaneTiming');
  check(timing && timing.frames === 19, `no frame timing: ${JSON.stringify(timing)}`);
  if (timing) {
    console.log(`browser timing: a tick of ${timing.frames} frames takes ${timing.tickMs.toFixed(2)} ms, ` +
      `${timing.engineMs.toFixed(2)} ms of it in the engine (${(timing.engineMs / timing.frames).toFixed(3)} ms a frame)`);
  }
  const shot = await page.screenshot();
  writeFileSync(join(shots, 'gallery.png'), shot);
  check(shot.length > 20000, `gallery screenshot is only ${shot.length} bytes`);
}

// Whether the whole editor (preview, settings, preset text and paste field)
// lies inside the window.
const EDITOR_IN_VIEW = `(() => {
  const box = document.getElementById('editor').getBoundingClientRect();
  return box.top >= -1 && box.bottom <= innerHeight + 1;   // a pixel for rounding of fractional positions
})()`;

async function editorState(page) {
  return page.eval(`({
    name: document.getElementById('name').value,
    text: document.getElementById('preset-text').value,
    tile: document.getElementById('tile').value,
    style: document.querySelector('input[name=style]:checked').value,
    levelsDisabled: document.getElementById('levels').disabled,
    swatches: Array.from(document.querySelectorAll('.swatch')).filter((s) => !s.hidden).length,
    message: document.getElementById('message').hidden ? '' : document.getElementById('message').textContent,
    pasteProblem: document.getElementById('paste-problem').textContent,
    link: decodeURIComponent(document.getElementById('link').getAttribute('href')),
  })`);
}

async function pasteIntoField(page, text) {
  await page.eval('(() => { const f = document.getElementById("paste"); f.value = ""; f.focus(); })()');
  await page.type(text);
  await page.press('Enter', 'Enter', 13);
}

async function testEditor(page, url) {
  const mine = '  Mine|28016040128000192255255255255255255255000000000128160192224240255000192255255255255255255255\n';
  await page.goto(`${url}index.html`);
  await page.waitFor('document.body.dataset.ready === "true"');
  let state = await editorState(page);
  check(state.name === 'Cow' && state.text === BUILT_IN['Cow'], `the editor starts on Cow: ${state.text}`);

  await pasteIntoField(page, mine);
  state = await editorState(page);
  check(state.text === mine.trim() && state.name === 'Mine' && state.tile === '128' && state.style === '2', `pasted text loads: ${JSON.stringify(state)}`);
  check(state.levelsDisabled && state.swatches === 9, 'Goo: colour count disabled, nine swatches');
  check(state.link === '#preset=' + mine.trim(), `link carries the text: ${state.link}`);

  // A pasted text that does not decode: the reason beside the paste field,
  // nothing at the top of the page, the editor unchanged.
  const tooLong = 'n'.repeat(931) + mine.trim().slice(mine.trim().indexOf('|'));
  const tooLongMessage = 'A preset name cannot be longer than 930 characters (fewer with letters beyond plain ASCII, which take two to four each).';
  for (const [broken, message] of [['Broken|0x016048200', "'x' is not a valid integer value"], ['Ends|', "'' is not a valid integer value"], ['no bar', NOT_A_PRESET], [tooLong, tooLongMessage]]) {
    await pasteIntoField(page, broken);
    const after = await editorState(page);
    check(after.pasteProblem === message && after.message === '', `"${broken}" shows "${after.pasteProblem}" beside the field and "${after.message}" on top, expected "${message}" beside it`);
    check(after.text === state.text && after.name === state.name && after.tile === state.tile, `"${broken}" changed the editor`);
  }
  const placement = await page.eval(`(() => {
    const field = document.getElementById('paste').getBoundingClientRect();
    const problem = document.getElementById('paste-problem').getBoundingClientRect();
    const text = problem.left + parseFloat(getComputedStyle(document.getElementById('paste-problem')).paddingLeft);
    return {gap: problem.top - field.bottom, left: text - field.left, shown: problem.top >= 0 && problem.bottom <= innerHeight,
      invalid: document.getElementById('paste').getAttribute('aria-invalid')};
  })()`);
  check(placement.gap >= 0 && placement.gap < 24 && Math.abs(placement.left) < 8 && placement.shown && placement.invalid === 'true',
    `the paste problem is not right under the paste field, in view: ${JSON.stringify(placement)}`);
  writeFileSync(join(shots, 'paste-problem.png'), await page.screenshot({viewport: true}));

  // A paste outside the text fields loads the clipboard's text; a good text
  // clears the paste field's problem.
  await page.eval('window.scrollTo(0, 0)');
  await page.eval(`(() => { document.activeElement.blur(); const d = new DataTransfer(); d.setData('text/plain', ${JSON.stringify(BUILT_IN['Zebra'] + '\r\n')});
    document.body.dispatchEvent(new ClipboardEvent('paste', {clipboardData: d, bubbles: true, cancelable: true})); })()`);
  state = await editorState(page);
  check(state.name === 'Zebra' && state.text === BUILT_IN['Zebra'] && state.message === '' && state.pasteProblem === '', `page paste: ${JSON.stringify(state)}`);
  check(await page.eval(EDITOR_IN_VIEW), 'a preset pasted on the page does not bring the editor into view');
  check(!state.levelsDisabled && state.swatches === 9, `Flat with 8 levels shows nine swatches: ${state.swatches}`);

  // Editing: the tile size typed, Flat's colour count, the name; the text follows.
  await page.eval('document.getElementById("tile").select(); document.getElementById("tile").focus()');
  await page.type('100');
  await page.eval('(() => { const l = document.getElementById("levels"); l.value = "3"; l.dispatchEvent(new Event("input")); })()');
  await page.eval('(() => { const n = document.getElementById("name"); n.value = "Striped"; n.dispatchEvent(new Event("input")); })()');
  state = await editorState(page);
  check(state.text === 'Striped|03016048100' + BUILT_IN['Zebra'].split('|')[1].slice(11), `edited text: ${state.text}`);
  check(state.swatches === 4, `three Flat colours show four swatches: ${state.swatches}`);
  await page.eval('document.querySelector("input[name=style][value=\\"1\\"]").click()');
  state = await editorState(page);
  check(state.text.startsWith('Striped|18016048100') && state.levelsDisabled, `Soft sets eight levels: ${state.text}`);
  // A name the program could not keep says why and gives no text to copy.
  await page.eval('(() => { const n = document.getElementById("name"); n.value = "Half|Way"; n.dispatchEvent(new Event("input")); })()');
  const problem = await page.eval('document.getElementById("name-problem").textContent');
  check(problem === 'A preset name cannot contain "|".', `name with a bar: "${problem}"`);
  check((await editorState(page)).text === '' && (await page.eval('document.getElementById("copy").disabled')), 'a name with a bar still gives a text to copy');

  // Opening a gallery card brings the whole editor into view; then a broken
  // #preset= in the address changes nothing.
  await page.eval('window.scrollTo(0, 0)');
  check(!(await page.eval(EDITOR_IN_VIEW)), 'the window is so tall that the editor is in view at the top of the page');
  await page.eval('document.querySelectorAll("#cards .card")[7].click()');
  state = await editorState(page);
  check(state.text === BUILT_IN['Lava'], `card 7 opens Lava: ${state.text}`);
  check(await page.eval(EDITOR_IN_VIEW), `choosing a card leaves part of the editor out of view: ${
    JSON.stringify(await page.eval('(({top, bottom}) => ({top, bottom, height: innerHeight}))(document.getElementById("editor").getBoundingClientRect())'))}`);
  writeFileSync(join(shots, 'card-chosen.png'), await page.screenshot({viewport: true}));
  await page.eval(`location.hash = '#preset=' + encodeURIComponent('Lava2|1$')`);
  await page.waitFor('!document.getElementById("message").hidden');
  const after = await editorState(page);
  check(after.message === "'$' is not a valid integer value" && after.text === BUILT_IN['Lava'], `broken #preset=: ${JSON.stringify(after)}`);

  // A fresh page with a good text in the address opens it in the editor.
  await page.goto(`${url}index.html#preset=${encodeURIComponent(mine.trim())}`);
  await page.waitFor('document.body.dataset.ready === "true"');
  state = await editorState(page);
  check(state.text === mine.trim() && state.message === '', `#preset= opens the text: ${state.text}`);
}

async function testKeyboardAndLabels(page, url) {
  await page.goto(`${url}index.html`);
  await page.waitFor('document.body.dataset.ready === "true"');
  const unlabelled = await page.eval(`Array.from(document.querySelectorAll('input, button'))
    .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute('aria-label') && !e.textContent.trim())
    .map((e) => e.id || e.outerHTML.slice(0, 60))`);
  check(unlabelled.length === 0, `controls without a label: ${unlabelled}`);
  await page.eval('document.activeElement && document.activeElement.blur()');
  const reached = new Set();
  for (let i = 0; i < 60; i++) {
    await page.press('Tab', 'Tab', 9);
    reached.add(await page.eval(`(() => { const e = document.activeElement; return e.id || e.getAttribute('aria-label') || e.name + ':' + e.value; })()`));
  }
  const wanted = ['motion', 'Open Cow in the editor', 'Open Sugar in the editor', 'name', 'tile', 'count', 'radius', 'colour0', 'copy', 'link', 'paste'];
  for (const id of wanted) check(reached.has(id), `Tab never reaches ${id}`);
  // Enter on a focused card opens it.
  await page.eval('document.querySelectorAll("#cards .card")[4].focus()');
  await page.press('Enter', 'Enter', 13);
  const name = await page.eval('document.getElementById("name").value');
  check(name === 'Grafik', `Enter on the fifth card opens ${name}`);
}

// In a window too low for the whole editor, a card brings its top, with the
// preview, to the top of the window.
async function testLowWindow(page, url) {
  await page.send('Emulation.setDeviceMetricsOverride', {width: 1280, height: 560, deviceScaleFactor: 1, mobile: false});
  try {
    await page.goto(`${url}index.html`);
    await page.waitFor('document.body.dataset.ready === "true"');
    await page.eval('document.querySelectorAll("#cards .card")[2].click()');
    const boxes = await page.eval(`(() => {
      const editor = document.getElementById('editor').getBoundingClientRect();
      const preview = document.getElementById('preview').getBoundingClientRect();
      return {editorTop: editor.top, previewTop: preview.top, previewBottom: preview.bottom, height: innerHeight};
    })()`);
    check(Math.abs(boxes.editorTop) <= 1 && boxes.previewTop >= 0 && boxes.previewTop < boxes.height / 4,
      `a low window does not show the editor's top and preview: ${JSON.stringify(boxes)}`);
  } finally {
    await page.send('Emulation.setDeviceMetricsOverride', {width: 1280, height: 1024, deviceScaleFactor: 1, mobile: false});
  }
}

// The page's icon and the source archive the footer links to.
async function testIconAndSource(page, url) {
  await page.goto(`${url}index.html`);
  await page.waitFor('document.body.dataset.ready === "true"');
  const icon = await page.eval(`(async () => {
    const link = document.querySelector('link[rel=icon]');
    if (!link) return null;
    const image = new Image();
    image.src = link.href;
    await image.decode();
    return {width: image.naturalWidth, height: image.naturalHeight, type: link.type};
  })()`);
  check(icon && icon.width === 32 && icon.height === 32 && icon.type === 'image/png', `the page's icon: ${JSON.stringify(icon)}`);
  const source = await page.eval(`(async () => {
    const link = document.getElementById('source');
    const response = await fetch(link.href);
    const bytes = new Uint8Array(await response.arrayBuffer());
    return {status: response.status, text: link.textContent, visible: link.getBoundingClientRect().height > 0, magic: bytes[0] * 256 + bytes[1]};
  })()`);
  check(source.status === 200 && source.magic === 0x1f8b && source.visible && /source/i.test(source.text), `the source link: ${JSON.stringify(source)}`);
  // The archive holds the sources under one folder: what a visitor builds from.
  const tar = gunzipSync(readFileSync(join(site, 'mirvane-source.tar.gz')));
  const names = [];
  for (let at = 0; at + 512 <= tar.length && tar[at] !== 0; ) {
    const name = tar.subarray(at, at + 100).toString('latin1').replace(/\0.*$/s, '');
    const size = parseInt(tar.subarray(at + 124, at + 136).toString('latin1').trim() || '0', 8);
    names.push(name);
    at += 512 + Math.ceil(size / 512) * 512;
  }
  for (const wanted of ['mirvane/README.md', 'mirvane/LICENSE', 'mirvane/engine/engine.cpp', 'mirvane/web/page.js']) {
    check(names.includes(wanted), `the source archive lacks ${wanted}`);
  }
  // A plain build offers no downloads, even after a build that had some.
  check(!(await page.eval('Boolean(document.getElementById("downloads"))')), 'a site built without downloads shows a download section');
  check(!existsSync(join(site, 'downloads')), 'a site built without downloads has a downloads folder');
}

// The same page built with --with-downloads: each offered file listed with
// what it is, its size and SHA-256, and served as it is; other files left out.
async function testDownloads(page, url) {
  await page.goto(`${url}index.html`);
  await page.waitFor('document.body.dataset.ready === "true"');
  const items = await page.eval(`(async () => {
    const section = document.getElementById('downloads');
    if (!section) return null;
    const list = [];
    for (const item of section.querySelectorAll('li')) {
      const link = item.querySelector('a');
      const bytes = await (await fetch(link.href)).arrayBuffer();
      const digest = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)), (b) => b.toString(16).padStart(2, '0')).join('');
      list.push({name: link.textContent, download: link.hasAttribute('download'), text: item.textContent.replace(/\\s+/g, ' '), digest, length: bytes.byteLength});
    }
    return {title: section.querySelector('h2').textContent, visible: section.getBoundingClientRect().height > 0, list};
  })()`);
  check(items !== null, 'the site built with downloads has no download section');
  if (!items) return;
  check(items.title === 'Download' && items.visible, `download section: ${JSON.stringify(items)}`);
  const offered = readdirSync(downloadsFolder).filter((name) => /^[A-Za-z0-9][A-Za-z0-9._+-]*\.(deb|scr|msi)$/.test(name)).sort();
  const expected = {
    'mirvane_1.3_amd64.deb': /Debian package for Linux \(amd64\)/,
    'mirvane-x64.scr': /Screen saver for 64-bit Windows/,
    'mirvane-x86.scr': /Screen saver for 32-bit Windows/,
    'mirvane-1.3-x64.msi': /Installer for 64-bit Windows/,
  };
  check(JSON.stringify(offered) === JSON.stringify(Object.keys(expected).sort()), `the fixture folder offers ${offered}`);
  check(JSON.stringify(items.list.map((i) => i.name).sort()) === JSON.stringify(offered), `listed: ${items.list.map((i) => i.name)}`);
  for (const item of items.list) {
    const bytes = readFileSync(join(downloadsFolder, item.name));
    const digest = createHash('sha256').update(bytes).digest('hex');
    check(item.digest === digest && item.length === bytes.length, `${item.name} is not served as it is`);
    check(item.text.includes(digest), `${item.name}: the page does not show its SHA-256`);
    check(expected[item.name] && expected[item.name].test(item.text), `${item.name} is described as "${item.text}"`);
    check(item.download, `${item.name}: the link is not a download`);
  }
  check(/\b\d+ (kB|bytes)\b/.test(items.list.map((i) => i.text).join(' ')), 'no file size shown');
  await page.eval('document.getElementById("downloads").scrollIntoView()');
  writeFileSync(join(shots, 'downloads.png'), await page.screenshot({viewport: true}));
}

async function testReducedMotion(page, url) {
  await page.send('Emulation.setEmulatedMedia', {features: [{name: 'prefers-reduced-motion', value: 'reduce'}]});
  await page.goto(`${url}index.html`);
  await page.waitFor('document.body.dataset.ready === "true"');
  const first = await page.eval(CARD_PRINTS);
  await sleep(500);
  const second = await page.eval(CARD_PRINTS);
  check(JSON.stringify(first) === JSON.stringify(second), 'cards move although reduced motion is asked for');
  check(first.every((print) => Number(print.split(':')[2]) > 1), 'a still card shows nothing');
  const button = await page.eval('document.getElementById("motion").textContent');
  check(button === 'Play animation', `motion button says "${button}"`);
  writeFileSync(join(shots, 'gallery-reduced-motion.png'), await page.screenshot());
  await page.eval('document.getElementById("motion").click()');
  const started = await settle(page, `JSON.stringify(${CARD_PRINTS}) !== ${JSON.stringify(JSON.stringify(second))}`);
  check(started, 'Play does not start the cards');
  await page.send('Emulation.setEmulatedMedia', {features: []});
}

// The installed copy, opened by its file:// address as the configuration
// window's link opens it: a browser fetches nothing from there, so the page
// must start its engine from its own script.
async function testFromDisk(page, url) {
  await page.goto(`${url}index.html`);
  const message = JSON.parse(await page.waitFor('(document.body.dataset.ready === "true" || !document.getElementById("message").hidden) && JSON.stringify(document.getElementById("message").textContent)', 60000));
  check(message === '', `the page opened from the disk says: ${message}`);
  check(await page.eval('document.body.dataset.ready === "true"'), 'the page opened from the disk never got ready');
  const names = await page.eval('Array.from(document.querySelectorAll("#cards .card span"), (s) => s.textContent)');
  check(JSON.stringify(names) === JSON.stringify(Object.keys(BUILT_IN)), `gallery names from the disk: ${names}`);
}

const server = await serveFolder(site);
const downloadsServer = await serveFolder(downloadsSite);
const browser = await Browser.launch();
try {
  const page = await browser.newPage();
  await page.send('Emulation.setDeviceMetricsOverride', {width: 1280, height: 1024, deviceScaleFactor: 1, mobile: false});
  for (const [name, test, where] of [['still frames', testStillFrames, server], ['gallery', testGallery, server], ['editor', testEditor, server],
    ['low window', testLowWindow, server], ['icon and source', testIconAndSource, server], ['downloads', testDownloads, downloadsServer],
    ['keyboard and labels', testKeyboardAndLabels, server], ['reduced motion', testReducedMotion, server],
    ['opened from the disk', testFromDisk, {url: pathToFileURL(`${installedSite}/`).href}]]) {
    const before = failures;
    try {
      await test(page, where.url);
    } catch (error) {
      check(false, `${name}: ${error.message}`);
    }
    console.log(`${failures === before ? 'ok  ' : 'FAIL'} ${name}`);
  }
  check(page.errors.length === 0, `errors in the page: ${page.errors.join(' | ')}`);
} finally {
  await browser.close();
  server.close();
  downloadsServer.close();
}
if (failures) {
  console.log(`${failures} browser checks failed`);
  process.exit(1);
}
console.log('browser tests: all checks passed');
