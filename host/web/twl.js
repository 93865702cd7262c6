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
function twlFrame() { window.twlFrames.push(performance.now()); }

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
  document.getElementById('files').addEventListener('click', twlListFiles);
  twlLayout();
  const script = document.createElement('script');
  script.src = program + '.js';
  document.body.appendChild(script);
}
