// The page: a gallery of the built-in presets, each animated by its own
// engine, an editor with a live preview and the preset text, and a still
// mode for checking frames from outside:
//
//   index.html#preset=<percent-encoded preset text>             opens it in the editor
//   index.html#preset=<text>&seed=N&frame=K                     frame K still; the title
//                                                               becomes "frame K sha256 <hex>"
//
// All drawing goes through the engine compiled to WebAssembly (engine.js).
'use strict';

const TICK_MS = 40;                // 25 frames a second, as the saver
const MAX_FRAME = 999999;          // the render tool's limit of frames, less one
const FIELD = {tile: 0, count: 1, radius: 2, levels: 3, style: 4, colour0: 5};
const SWATCH_NAMES = ['Background', 'Colour 1', 'Colour 2', 'Colour 3', 'Colour 4', 'Colour 5', 'Colour 6', 'Colour 7', 'Colour 8'];

// --- the engine ------------------------------------------------------------

// Thin wrappers over the exported C functions: strings in and out as UTF-8.
class Engine {
  constructor(module) {
    this.m = module;
    this.renderMs = 0;   // time spent in the engine, for the page's timing line
  }

  withString(text, use) {
    const size = this.m.lengthBytesUTF8(text) + 1;
    const at = this.m._malloc(size);
    this.m.stringToUTF8(text, at, size);
    try {
      return use(at);
    } finally {
      this.m._free(at);
    }
  }

  builtIns() {
    const texts = [];
    for (let i = 0; i < this.m._mv_builtin_count(); i++) texts.push(this.m.UTF8ToString(this.m._mv_builtin_text(i)));
    return texts;
  }

  createView() {
    const view = this.m._mv_create_view();
    if (view < 0) throw new Error('no room for another view');
    return view;
  }

  // '' when the scene started, otherwise the message to show.
  start(view, text, seed) {
    return this.withString(text, (t) => this.withString(String(seed), (s) => this.m.UTF8ToString(this.m._mv_start(view, t, s))));
  }

  // Renders a frame that nobody sees.
  skip(view) {
    this.m._mv_render(view);
  }

  // The next frame as ImageData.
  render(view) {
    const started = performance.now();
    const at = this.m._mv_render(view);
    this.renderMs += performance.now() - started;
    const edge = this.m._mv_frame_edge(view);
    // A view of the engine's own buffer, valid until the view's next frame.
    return new ImageData(new Uint8ClampedArray(this.m.HEAPU8.buffer, at, edge * edge * 4), edge, edge);
  }

  get(view, field) {
    return this.m._mv_get(view, field);
  }

  set(view, field, value) {
    this.m._mv_set(view, field, value);
  }

  presetText(view, name) {
    return this.withString(name, (n) => this.m.UTF8ToString(this.m._mv_preset_text(view, n)));
  }

  // Why the program could not keep a preset of this name, or ''.
  nameProblem(name) {
    return this.withString(name, (n) => this.m.UTF8ToString(this.m._mv_name_problem(n)));
  }

  presetName(view) {
    return this.m.UTF8ToString(this.m._mv_preset_name(view));
  }
}

function randomSeed() {
  const words = new Uint32Array(2);
  crypto.getRandomValues(words);
  return ((BigInt(words[0]) << 32n) | BigInt(words[1])) % 10000000000000000000n;
}

// --- the address -------------------------------------------------------------

// "a=b&c=d" after the '#', each value percent-decoded as it stands: a '+'
// is a plus sign, as in a preset text.
function hashParameters() {
  const parameters = new Map();
  for (const part of location.hash.replace(/^#/, '').split('&')) {
    if (!part) continue;
    const equals = part.indexOf('=');
    const key = equals < 0 ? part : part.slice(0, equals);
    const raw = equals < 0 ? '' : part.slice(equals + 1);
    let value = null;
    try {
      value = decodeURIComponent(raw);
    } catch (e) {
      value = null;   // broken percent-encoding
    }
    parameters.set(key, value);
  }
  return parameters;
}

function presetLink(text) {
  return '#preset=' + encodeURIComponent(text);
}

// --- messages ------------------------------------------------------------------

function showMessage(text) {
  const box = document.getElementById('message');
  box.textContent = text;
  box.hidden = !text;
}

// A pasted text's problem goes beside the paste field, where the visitor
// is looking, not to the top of the page.
function showPasteProblem(text) {
  document.getElementById('paste-problem').textContent = text;
  document.getElementById('paste').setAttribute('aria-invalid', String(Boolean(text)));
}

// --- still frames --------------------------------------------------------------

async function sha256Hex(bytes) {
  if (!(crypto.subtle && crypto.subtle.digest)) return 'unavailable (the page needs https or 127.0.0.1 for hashing)';
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

function rgbOf(image) {
  const rgb = new Uint8Array(image.width * image.height * 3);
  for (let i = 0, j = 0; i < image.data.length; i += 4, j += 3) {
    rgb[j] = image.data[i];
    rgb[j + 1] = image.data[i + 1];
    rgb[j + 2] = image.data[i + 2];
  }
  return rgb;
}

async function showStillFrame(engine, text, seedText, frameText) {
  document.getElementById('gallery').hidden = true;
  document.getElementById('editor').hidden = true;
  document.getElementById('motion').hidden = true;
  const seed = seedText === undefined ? '0' : seedText;
  if (!/^[0-9]{1,7}$/.test(frameText || '') || Number(frameText) > MAX_FRAME) {
    showMessage('The frame is a whole number from 0 to ' + MAX_FRAME);
    return;
  }
  const view = engine.createView();
  const problem = engine.start(view, text, seed === null ? '' : seed);
  if (problem) {
    showMessage(problem);
    return;
  }
  const frame = Number(frameText);
  for (let k = 0; k < frame; k++) engine.skip(view);
  const image = engine.render(view);
  const canvas = document.getElementById('still-frame');
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext('2d').putImageData(image, 0, 0);
  canvas.setAttribute('aria-label', 'Frame ' + frame + ' of ' + engine.presetName(view) + ', seed ' + seed);
  document.getElementById('still').hidden = false;
  document.title = 'frame ' + frame + ' sha256 ' + (await sha256Hex(rgbOf(image)));
}

// --- the animated page ---------------------------------------------------------

class Page {
  constructor(engine) {
    this.engine = engine;
    this.cards = [];          // {view, canvas}
    this.editorView = engine.createView();
    this.tile = document.createElement('canvas');   // one tile of the preview, repeated over it
    this.playing = false;
    this.nextTick = 0;
    this.tickTimes = [];
  }

  // --- gallery

  buildGallery() {
    const list = document.getElementById('cards');
    this.engine.builtIns().forEach((text, i) => {
      const view = this.engine.createView();
      this.engine.start(view, text, randomSeed());
      const name = this.engine.presetName(view);
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'card';
      button.setAttribute('aria-label', 'Open ' + name + ' in the editor');
      const canvas = document.createElement('canvas');
      canvas.setAttribute('aria-hidden', 'true');
      canvas.dataset.preset = String(i);
      const caption = document.createElement('span');
      caption.textContent = name;
      button.append(canvas, caption);
      button.addEventListener('click', () => this.load(text, {showEditor: true}));
      item.append(button);
      list.append(item);
      this.cards.push({view, canvas});
    });
  }

  // --- editor

  buildEditor() {
    const swatches = document.getElementById('swatches');
    SWATCH_NAMES.forEach((label, i) => {
      const wrap = document.createElement('label');
      wrap.className = 'swatch';
      const input = document.createElement('input');
      input.type = 'color';
      input.id = 'colour' + i;
      input.addEventListener('input', () => this.change(FIELD.colour0 + i, parseInt(input.value.slice(1), 16)));
      wrap.append(input, document.createTextNode(' ' + label));
      swatches.append(wrap);
    });
    for (const [id, field] of [['tile', FIELD.tile], ['count', FIELD.count], ['radius', FIELD.radius], ['levels', FIELD.levels]]) {
      const input = document.getElementById(id);
      input.addEventListener('input', () => {
        if (input.value !== '') this.change(field, Math.trunc(Number(input.value)));
      });
      // Leaving the field shows the value the scene took, as the window's spin edits do.
      input.addEventListener('change', () => this.showSettings());
    }
    for (const radio of document.querySelectorAll('input[name=style]')) radio.addEventListener('change', () => this.change(FIELD.style, Number(radio.value)));
    document.getElementById('name').addEventListener('input', () => this.showPresetText());
    document.getElementById('settings').addEventListener('submit', (event) => event.preventDefault());
    document.getElementById('copy').addEventListener('click', () => this.copyPresetText());
    document.getElementById('paste-form').addEventListener('submit', (event) => {
      event.preventDefault();
      this.load(document.getElementById('paste').value.trim(), {pasted: true});
    });
    // A paste outside the text fields loads the pasted preset text and shows
    // the editor; a text that does not decode lands in the paste field with
    // the reason beside it.
    document.addEventListener('paste', (event) => {
      if (event.target.closest && event.target.closest('input, textarea')) return;
      const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
      if (!text) return;
      event.preventDefault();
      if (this.load(text.trim(), {pasted: true, showEditor: true})) return;
      document.getElementById('paste').value = text.trim();
      document.getElementById('paste-form').scrollIntoView({block: 'nearest'});
    });
  }

  change(field, value) {
    this.engine.set(this.editorView, field, value);
    this.showSettings({keepTyping: true});
    if (!this.playing) this.drawPreview();
  }

  // Loads a preset text into the editor; one that does not decode shows the
  // program's message and changes nothing else.
  // A pasted text's problem is shown beside the paste field, any other at the
  // top of the page.
  load(text, options = {}) {
    const problem = this.engine.start(this.editorView, text, randomSeed());
    showMessage(options.pasted ? '' : problem);
    showPasteProblem(options.pasted ? problem : '');
    if (problem) return false;
    document.getElementById('name').value = this.engine.presetName(this.editorView);
    this.showSettings();
    this.drawPreview();
    if (options.showEditor) this.showEditor();
    return true;
  }

  // Scrolls the whole editor, preview and preset text included, into view;
  // in a window too low for all of it, its top.
  showEditor() {
    const editor = document.getElementById('editor');
    const fits = editor.getBoundingClientRect().height <= window.innerHeight;
    editor.scrollIntoView({block: fits ? 'nearest' : 'start'});
  }

  // The controls from the engine's settings. While the user types, the field
  // being typed in keeps its text.
  showSettings(options = {}) {
    const e = this.engine, v = this.editorView;
    const typing = options.keepTyping ? document.activeElement : null;
    const setNumber = (id, value) => {
      const input = document.getElementById(id);
      if (input !== typing) input.value = value;
    };
    setNumber('tile', e.get(v, FIELD.tile));
    setNumber('count', e.get(v, FIELD.count));
    setNumber('radius', e.get(v, FIELD.radius));
    setNumber('levels', e.get(v, FIELD.levels));
    const style = e.get(v, FIELD.style);
    for (const radio of document.querySelectorAll('input[name=style]')) radio.checked = Number(radio.value) === style;
    document.getElementById('levels').disabled = style !== 0;
    const levels = e.get(v, FIELD.levels);
    for (let i = 0; i < SWATCH_NAMES.length; i++) {
      const input = document.getElementById('colour' + i);
      input.value = '#' + e.get(v, FIELD.colour0 + i).toString(16).padStart(6, '0');
      // Flat shows the background and one colour a band; Soft and Goo the whole ramp.
      input.parentElement.hidden = style === 0 && i > levels;
    }
    const radius = e.get(v, FIELD.radius);
    document.getElementById('calculations').textContent = radius * radius * e.get(v, FIELD.count) + ' calculations per frame';
    this.showPresetText();
  }

  // The text of the current settings under the name. A name the program
  // could not keep gives no text, and the page says why.
  showPresetText() {
    const name = document.getElementById('name');
    const problem = this.engine.nameProblem(name.value);
    document.getElementById('name-problem').textContent = problem;
    name.setAttribute('aria-invalid', String(Boolean(problem)));
    document.getElementById('copy').disabled = Boolean(problem);
    const text = problem ? '' : this.engine.presetText(this.editorView, name.value);
    document.getElementById('preset-text').value = text;
    document.getElementById('link').href = presetLink(text);
    document.getElementById('link').hidden = Boolean(problem);
    document.getElementById('preview').setAttribute('aria-label', 'Live preview of ' + (document.getElementById('name').value || 'the preset'));
  }

  async copyPresetText() {
    const field = document.getElementById('preset-text');
    const status = document.getElementById('copy-status');
    try {
      if (navigator.clipboard && window.isSecureContext) {
        await navigator.clipboard.writeText(field.value);
      } else {
        field.select();
        if (!document.execCommand('copy')) throw new Error('copy refused');
      }
      status.textContent = 'Copied';
    } catch (e) {
      field.select();
      status.textContent = 'Press Ctrl+C to copy the selected text';
    }
  }

  // --- drawing

  drawPreview() {
    const image = this.engine.render(this.editorView);
    if (this.tile.width !== image.width) {
      this.tile.width = image.width;
      this.tile.height = image.height;
    }
    this.tile.getContext('2d').putImageData(image, 0, 0);
    // Side by side over the preview, as the saver covers the screen.
    const preview = document.getElementById('preview');
    const context = preview.getContext('2d');
    context.fillStyle = context.createPattern(this.tile, 'repeat');
    context.fillRect(0, 0, preview.width, preview.height);
  }

  drawCards() {
    for (const card of this.cards) {
      const image = this.engine.render(card.view);
      if (card.canvas.width !== image.width) {
        card.canvas.width = image.width;
        card.canvas.height = image.height;
      }
      card.canvas.getContext('2d').putImageData(image, 0, 0);
    }
  }

  tick(now) {
    if (!this.playing) return;
    if (now >= this.nextTick) {
      const started = performance.now();
      this.engine.renderMs = 0;
      this.drawCards();
      this.drawPreview();
      this.recordTickTime(performance.now() - started, this.engine.renderMs);
      // After a stall (a hidden tab) the animation goes on, it does not race.
      this.nextTick = now - this.nextTick > 4 * TICK_MS ? now + TICK_MS : this.nextTick + TICK_MS;
    }
    requestAnimationFrame((t) => this.tick(t));
  }

  // Averages over 25 ticks: the whole tick, and the engine's part of it.
  recordTickTime(tickMs, engineMs) {
    this.tickTimes.push([tickMs, engineMs]);
    if (this.tickTimes.length < 25) return;
    const mean = (k) => this.tickTimes.reduce((sum, t) => sum + t[k], 0) / this.tickTimes.length;
    const tick = mean(0), engine = mean(1);
    this.tickTimes = [];
    const frames = this.cards.length + 1;
    window.mirvaneTiming = {tickMs: tick, engineMs: engine, frames};
    document.getElementById('timing').textContent =
      `${frames} frames in ${tick.toFixed(1)} ms of each ${TICK_MS} ms tick (engine ${(engine / frames).toFixed(2)} ms a frame)`;
  }

  setPlaying(playing) {
    this.playing = playing;
    const button = document.getElementById('motion');
    button.setAttribute('aria-pressed', String(!playing));
    button.textContent = playing ? 'Pause animation' : 'Play animation';
    if (playing) {
      this.nextTick = performance.now();
      requestAnimationFrame((t) => this.tick(t));
    }
  }

  start() {
    this.buildGallery();
    this.buildEditor();
    this.load(this.engine.builtIns()[0]);
    this.loadFromAddress();
    window.addEventListener('hashchange', () => this.loadFromAddress());
    // Visitors who ask for less motion get one still frame of each preset.
    const reduced = matchMedia('(prefers-reduced-motion: reduce)');
    this.drawCards();
    this.drawPreview();
    document.getElementById('motion').addEventListener('click', () => this.setPlaying(!this.playing));
    reduced.addEventListener('change', () => this.setPlaying(!reduced.matches));
    this.setPlaying(!reduced.matches);
    document.body.dataset.ready = 'true';
  }

  loadFromAddress() {
    const parameters = hashParameters();
    if (!parameters.has('preset')) return;
    const text = parameters.get('preset');
    if (text === null) showMessage('The address holds a preset text whose percent-encoding is broken');
    else this.load(text);
  }
}

// --- start ---------------------------------------------------------------------

createMirvaneEngine().then((module) => {
  const engine = new Engine(module);
  const parameters = hashParameters();
  if (parameters.has('preset') && parameters.has('frame')) {
    const text = parameters.get('preset');
    if (text === null) showMessage('The address holds a preset text whose percent-encoding is broken');
    else showStillFrame(engine, text, parameters.get('seed'), parameters.get('frame'));
    document.body.dataset.ready = 'true';
    return;
  }
  new Page(engine).start();
}).catch((error) => {
  showMessage('The page could not start its engine: ' + error);
});
