// The page around a Tarnwell program: loads it, scales its canvas, offers
// the files it wrote for download.
'use strict';

// The largest whole multiple of the picture that fits, a 320x200 picture
// shown 4:3 (each pixel 1.2 times as tall as wide) as a VGA monitor does.
function twlLayout() {
  const c = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const tall = c.width === 320 ? 1.2 : 1;
  const w = stage.clientWidth, h = stage.clientHeight;
  let scale = Math.floor(Math.min(w / c.width, h / (c.height * tall)));
  if (scale < 1) scale = Math.min(w / c.width, h / (c.height * tall));
  c.style.width = Math.round(c.width * scale) + 'px';
  c.style.height = Math.round(c.height * tall * scale) + 'px';
}

function twlDownload(path, name) {
  const data = Module.FS.readFile(path);
  const url = URL.createObjectURL(new Blob([data]));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// Frames shown so far and when, for the page's own tests and measures.
window.twlFrames = [];
// A test run (?test=...): key events at given frames, then the screen as a
// PNG data URL in the page once the last frame asked for has been shown.
// "450 down ArrowDown; 455 up ArrowDown; 520 shot"
let twlPlan = [];
function twlFrame() {
  window.twlFrames.push(performance.now());
  const n = window.twlFrames.length;
  while (twlPlan.length && twlPlan[0].frame <= n) {
    const step = twlPlan.shift();
    if (step.what === 'shot') {
      const out = document.createElement('pre');
      out.id = 'shot';
      out.textContent = document.getElementById('screen').toDataURL('image/png');
      document.body.appendChild(out);
      const stats = document.createElement('pre');
      stats.id = 'stats';
      stats.textContent = JSON.stringify(twlFrameStats());
      document.body.appendChild(stats);
    } else {
      document.dispatchEvent(new KeyboardEvent(step.what === 'down' ? 'keydown' : 'keyup', { code: step.code }));
    }
  }
}

// Intervals between the frames shown, in milliseconds: mean, spread, 99th percentile.
function twlFrameStats() {
  const t = window.twlFrames, d = [];
  for (let i = 1; i < t.length; ++i) d.push(t[i] - t[i - 1]);
  if (!d.length) return {};
  const mean = d.reduce((a, b) => a + b, 0) / d.length;
  const sd = Math.sqrt(d.reduce((a, b) => a + (b - mean) * (b - mean), 0) / d.length);
  const sorted = d.slice().sort((a, b) => a - b);
  return { frames: t.length, first_ms: t[0], mean_ms: mean, sd_ms: sd, p99_ms: sorted[Math.floor(0.99 * (sorted.length - 1))],
           fps: 1000 / mean };
}

function twlParsePlan(text) {
  return text.split(';').map(s => s.trim().split(/\s+/)).filter(w => w[0])
    .map(w => ({ frame: Number(w[0]), what: w[1], code: w[2] }))
    .sort((a, b) => a.frame - b.frame);
}

// Sound: the card's blocks, 8-bit unsigned at its rate, each scheduled
// right after the one before, 30 ms ahead of what is heard; a late block
// (the card stopped or the page was held up) starts a new run.
let twlAudioContext = null, twlAudioAt = 0;
function twlAudioStart() {
  if (!twlAudioContext && window.AudioContext) twlAudioContext = new AudioContext({ latencyHint: 'interactive' });
  if (twlAudioContext && twlAudioContext.state === 'suspended') twlAudioContext.resume();
}
function twlAudio(bytes, rate, left, right) {
  const ctx = twlAudioContext;
  if (!ctx || ctx.state !== 'running') return;
  const buffer = ctx.createBuffer(2, bytes.length, rate);
  const l = buffer.getChannelData(0), r = buffer.getChannelData(1);
  for (let i = 0; i < bytes.length; ++i) {
    const v = (bytes[i] - 128) / 128;
    l[i] = v * left;
    r[i] = v * right;
  }
  const source = ctx.createBufferSource();
  source.buffer = buffer;
  source.connect(ctx.destination);
  const now = ctx.currentTime;
  if (twlAudioAt < now + 0.005 || twlAudioAt > now + 0.25) twlAudioAt = now + 0.03;
  source.start(twlAudioAt);
  twlAudioAt += bytes.length / rate;
}

function twlListFiles(ev) {
  ev.preventDefault();
  const names = Module.FS.readdir('/data').filter(n => n !== '.' && n !== '..');
  const pick = prompt('Files on drive C: (type a name to download it)\n\n' + names.join('\n'));
  if (pick && names.includes(pick)) twlDownload('/data/' + pick, pick);
}

function twlStart(program) {
  const params = new URLSearchParams(location.search);
  const args = ['--data', '/data'].concat((params.get('args') || '').split(' ').filter(a => a));
  const status = document.getElementById('status');
  twlPlan = twlParsePlan(params.get('test') || '');
  window.Module = {
    print: text => console.log(text),
    printErr: text => console.error(text),
    setStatus: text => { if (text) status.textContent = text; },
    onRuntimeInitialized: () => {
      status.textContent = 'Running';
      document.getElementById('screen').focus();
      Module.callMain(args);
    },
    onExit: code => { status.textContent = 'Ended (' + code + ')'; },
  };
  window.addEventListener('resize', twlLayout);
  // Audio may start only after the user's first key or click.
  for (const ev of ['keydown', 'mousedown', 'touchstart']) document.addEventListener(ev, twlAudioStart, true);
  document.getElementById('files').addEventListener('click', twlListFiles);
  twlLayout();
  const script = document.createElement('script');
  script.src = program + '.js';
  document.body.appendChild(script);
}
