// The page around a Tarnwell program: loads it, scales its canvas, keeps
// its drive C: in the browser, offers the files it wrote for download.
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
// Frames are the machine's own numbers, as a headless run's script counts
// them (the first is 0): "520 shot" is the screen a headless "520 capture"
// takes, and a key at 450 reaches the machine when a headless "450 press" does;
// "unlock" tells the page that the pointer lock went, as the browser does;
// "forget" deletes what drive C: kept, as "Reset drive C:" does, but without
// starting again.
// "450 down ArrowDown; 455 up ArrowDown; 520 shot"; "460 repeat ArrowDown" is
// a keydown the browser marks as its own repeat of a held key. While the
// machine view holds the program at a frame (paused), the steps of that
// frame run there: "461 shot; 461 down KeyN; 461 up KeyN" takes the paused
// view, then steps to 462.
let twlPlan = [];
function twlFrame(number) {
  window.twlFrames.push(performance.now());
  twlRunPlan(number);
}

// The plan's steps due by frame `number`.
function twlRunPlan(number) {
  while (twlPlan.length && twlPlan[0].frame <= number) {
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
    } else if (step.what === 'forget') {
      twlDriveForget(() => {});
    } else if (step.what === 'unlock') {
      document.dispatchEvent(new Event('pointerlockchange'));
    } else {
      const type = step.what === 'up' ? 'keyup' : 'keydown';
      document.dispatchEvent(new KeyboardEvent(type, { code: step.code, repeat: step.what === 'repeat' }));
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

// Drive C: is a folder of the program's own kept in IndexedDB (emscripten's
// IDBFS; the database is named after the folder), so what the program writes
// survives a reload and a browser restart. The page's data package (/pack)
// fills it: a file from the package gets the time 0, which marks it as
// unchanged, so at each start such files are taken from the package again
// (a new version of the page brings its new files) while those the program
// wrote are kept. It is saved every second and when the program ends.
const twlDrive = { path: '', busy: false, again: false, off: false, waits: 0, holdClock: false, running: false,
                   holding: false };

// A test run's browser on virtual time lets the clock jump ahead while the
// page waits for IndexedDB, but holds it while a request to the server is
// under way: so a test run keeps one going (a HEAD of twl.js) for as long
// as IndexedDB works while the program does not run. While it runs, its
// own timers keep the clock going at its pace, and a request would stop
// that clock for a while and then let it leap over frames.
function twlDriveWait(on) {
  twlDrive.waits += on ? 1 : -1;
  twlDriveHold();
}

function twlDriveHold() {
  if (!twlDrive.holdClock || twlDrive.holding || twlDrive.running || twlDrive.waits <= 0) return;
  twlDrive.holding = true;
  const hold = () => {
    if (twlDrive.waits > 0) fetch('twl.js', { method: 'HEAD', cache: 'no-store' }).then(hold, hold);
    else twlDrive.holding = false;
  };
  hold();
}

function twlDriveFiles(root) {
  const FS = Module.FS, out = [];
  const walk = rel => {
    for (const name of FS.readdir(root + rel)) {
      if (name === '.' || name === '..') continue;
      const path = rel + '/' + name;
      if (FS.isDir(FS.stat(root + path).mode)) walk(path);
      else out.push(path);
    }
  };
  if (FS.analyzePath(root).exists) walk('');
  return out;
}

function twlDriveFill() {
  const FS = Module.FS, drive = twlDrive.path;
  const pack = twlDriveFiles('/pack');
  for (const path of twlDriveFiles(drive)) {
    if (FS.stat(drive + path).mtime.getTime() === 0 && !pack.includes(path)) FS.unlink(drive + path);
  }
  for (const path of pack) {
    const to = drive + path, there = FS.analyzePath(to);
    if (there.exists && FS.stat(to).mtime.getTime() !== 0) continue;  // the program's own
    const parts = path.split('/').slice(1, -1);
    for (let i = 1; i <= parts.length; ++i) {
      const dir = drive + '/' + parts.slice(0, i).join('/');
      if (!FS.analyzePath(dir).exists) FS.mkdir(dir);
    }
    FS.writeFile(to, FS.readFile('/pack' + path));
    FS.utime(to, 0, 0);
  }
}

function twlDriveMount(program, ready) {
  const FS = Module.FS;
  twlDrive.path = '/drive-c/' + program;
  FS.mkdir('/drive-c');
  FS.mkdir(twlDrive.path);
  FS.mount(FS.filesystems.IDBFS, {}, twlDrive.path);
  twlDriveWait(true);
  FS.syncfs(true, err => {
    twlDriveWait(false);
    if (err) console.error('drive C: could not be read from the browser', err);
    twlDriveFill();
    ready();
  });
}

function twlDriveSave() {
  if (twlDrive.off || !twlDrive.path) return;
  if (twlDrive.busy) {
    twlDrive.again = true;
    return;
  }
  twlDrive.busy = true;
  twlDriveWait(true);
  Module.FS.syncfs(false, err => {
    twlDriveWait(false);
    twlDrive.busy = false;
    if (err) console.error('drive C: could not be saved in the browser', err);
    if (twlDrive.again) {
      twlDrive.again = false;
      twlDriveSave();
    }
  });
}

// Forgets what the program wrote on drive C: and starts the page again.
function twlDriveReset(ev) {
  ev.preventDefault();
  if (confirm('Forget every file the program wrote on drive C: and start again?')) twlDriveForget(() => location.reload());
}

// Deletes the drive's database (nothing is saved any more), then `done`.
function twlDriveForget(done) {
  twlDrive.off = true;
  const idb = Module.FS.filesystems.IDBFS;
  if (idb.dbs[twlDrive.path]) idb.dbs[twlDrive.path].close();
  delete idb.dbs[twlDrive.path];
  twlDriveWait(true);
  const request = indexedDB.deleteDatabase(twlDrive.path);
  request.onsuccess = request.onerror = request.onblocked = () => {
    twlDriveWait(false);
    done();
  };
}

function twlListFiles(ev) {
  ev.preventDefault();
  const names = twlDriveFiles(twlDrive.path).map(p => p.slice(1));
  const pick = prompt('Files on drive C: (type a name to download it)\n\n' + names.join('\n'));
  if (pick && names.includes(pick)) twlDownload(twlDrive.path + '/' + pick, pick.split('/').pop());
}

// What the program prints; a test run (?test=) also keeps it in the page,
// as the lines of <pre id="out">.
function twlPrinter(keep, log) {
  return text => {
    log(text);
    if (!keep) return;
    let out = document.getElementById('out');
    if (!out) {
      out = document.createElement('pre');
      out.id = 'out';
      document.body.appendChild(out);
    }
    out.textContent += text + '\n';
  };
}

function twlStart(program) {
  const params = new URLSearchParams(location.search);
  const extra = (params.get('args') || '').split(' ').filter(a => a);
  const status = document.getElementById('status');
  const testing = params.has('test');
  twlDrive.holdClock = testing;
  twlPlan = twlParsePlan(params.get('test') || '');
  window.Module = {
    thisProgram: program,  // argv[0]: the name the program's messages start with
    print: twlPrinter(testing, text => console.log(text)),
    printErr: twlPrinter(testing, text => console.error(text)),
    setStatus: text => { if (text) status.textContent = text; },
    onRuntimeInitialized: () => {
      twlDriveMount(program, () => {
        status.textContent = 'Running';
        document.getElementById('screen').focus();
        setInterval(twlDriveSave, 1000);
        twlDrive.running = true;
        Module.callMain(['--data', twlDrive.path].concat(extra));
      });
    },
    onExit: code => {
      twlDrive.running = false;
      twlDriveSave();
      twlDriveHold();  // a save begun while it ran
      status.textContent = 'Ended (' + code + ')';
    },
  };
  window.addEventListener('resize', twlLayout);
  window.addEventListener('pagehide', twlDriveSave);
  // Audio may start only after the user's first key or click.
  for (const ev of ['keydown', 'mousedown', 'touchstart']) document.addEventListener(ev, twlAudioStart, true);
  document.getElementById('files').addEventListener('click', twlListFiles);
  document.getElementById('reset').addEventListener('click', twlDriveReset);
  twlLayout();
  const script = document.createElement('script');
  script.src = program + '.js';
  document.body.appendChild(script);
}
