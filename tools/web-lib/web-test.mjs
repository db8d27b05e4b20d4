// The browser build, played in Debian's Chromium (tools/web-test): the page loads and draws; a
// phone-sized page is tapped from the splash into level 1; the autoplay plays every level in the
// page through real pointer events; its progress reads back after a reload; the page's download
// size, first frame and gameplay frame time are measured against their goals. Any failure or
// page error makes the exit code 1. Screenshots go to build/web-test/.
import {chromium} from 'playwright';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {execFileSync} from 'node:child_process';
import {prepareAll, serve} from './serve.mjs';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const shots = path.join(root, 'build/web-test');
fs.mkdirSync(shots, {recursive: true});

const goals = {downloadMB: 15, compressedMB: 6, firstFrameMs: 1500, frameMs: 4};
const failures = [];
const fail = (what) => {
  failures.push(what);
  console.log(`FAIL: ${what}`);
};
const MB = 1024 * 1024;

// Where a point of the game's portrait view (fractions of its width and height) is on a page of
// `width` x `height`: the view is letterboxed to 9:16 in the middle.
function viewPoint(width, height, fx, fy) {
  const w = Math.min(width, height * 9 / 16);
  const h = w * 16 / 9;
  return {x: (width - w) / 2 + fx * w, y: (height - h) / 2 + fy * h};
}
// The hand-played pages run with no ads filled, so that nothing covers the level.
const noAds = '?ads=fill%3D0';
// Places on the view, read off the game's own layout (1080x1920 canvas).
const places = {splash: [0.5, 0.5], play: [0.5, 0.51], level1: [0.2685, 0.2896], promo: [0.842, 0.226],
                moreGames: [0.3889, 0.7604], exitYes: [0.3056, 0.5885]};

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  // The sandbox needs a user other than root; Playwright then passes --no-sandbox itself.
  chromiumSandbox: process.getuid() !== 0,
});
const {server, site, url} = await serve(path.join(root, 'build/web'));

// A page of the game: its console is echoed (the game's own lines), errors fail the run.
async function openPage(context, name) {
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (message) => {
    const text = message.text();
    if (/GL Driver Message|ScriptProcessorNode|AudioContext was not allowed/.test(text)) return;
    page.lines.push(text);
    if (/^(level \d|autoplay:)/.test(text)) console.log(`  [${name}] ${text}`);
    if (message.type() === 'error') fail(`${name}: console error: ${text} (${page.lines.filter((l) => l.startsWith('request failed')).join(', ')})`);
  });
  page.on('pageerror', (error) => fail(`${name}: page error: ${error.message}`));
  page.on('requestfailed', (request) => page.lines.push(`request failed: ${request.url()}`));
  page.on('crash', () => fail(`${name}: the page crashed`));
  return page;
}

// The page's loading line (empty while the page navigates).
const statusText = (page) => page.evaluate(() => document.getElementById('status-text').textContent).catch(() => '');
const state = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._heelwell_state())));
// The page's main loop has drawn a frame; a page that blocks does not answer in between, so the
// wait asks again and again rather than leaving a watcher in the page.
async function started(page, what, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  let frames = 0;
  while (Date.now() < end) {
    frames = await page.evaluate(() => (window.Module && Module.heelwellFrameTimes ? Module.heelwellFrameTimes.length : 0));
    if (frames > 0) return;
    await page.waitForTimeout(100);
  }
  throw new Error(`${what}: no frame within ${seconds} s; the page's last lines:\n    ` + page.lines.slice(-8).join('\n    '));
}

// Everything the game wrote is in the page's storage (asked from here, as `started` does).
async function stored(page, what, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    if (await page.evaluate(() => !!(window.Module && Module.heelwellStored && Module.heelwellStored()))) return;
    await page.waitForTimeout(100);
  }
  throw new Error(`${what}: not stored within ${seconds} s`);
}

async function waitForScene(page, scene, what) {
  try {
    await page.waitForFunction((s) => Module._heelwell_state &&
        JSON.parse(Module.UTF8ToString(Module._heelwell_state())).scene === s, scene, {polling: 100, timeout: 15000});
    return true;
  } catch {
    fail(`${what}: scene ${scene} did not come (${JSON.stringify(await state(page))})`);
    return false;
  }
}

async function desktopPage() {
  console.log('desktop-sized page (540x960), mouse:');
  const context = await browser.newContext({viewport: {width: 540, height: 960}});
  const page = await openPage(context, 'desktop');
  const bodies = [];
  page.on('response', async (response) => {
    try {
      bodies.push(await response.body());
    } catch {
      // redirects and aborted requests have no body
    }
  });
  await page.goto(url + noAds);
  await started(page, 'desktop');
  const firstFrame = await page.evaluate(() => performance.getEntriesByName('heelwell-first-frame')[0].startTime);
  const tap = async (place) => {
    const p = viewPoint(540, 960, ...places[place]);
    await page.mouse.click(p.x, p.y);
  };
  const sound = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
  const soundBefore = await sound();
  await tap('splash');
  await page.waitForTimeout(300);
  const soundAfter = await sound();
  if (soundAfter !== 'running') fail(`desktop: the sound is '${soundAfter}' after the first tap`);
  else console.log(`  sound '${soundBefore}' before the first tap, '${soundAfter}' after it`);
  if (await waitForScene(page, 1, 'desktop: the splash tap')) {
    await page.waitForTimeout(1500);
    await page.screenshot({path: path.join(shots, 'menu.png')});
    // The cross-promotion icon opens its store page in a new tab, cut off from the game's.
    const opened = context.waitForEvent('page', {timeout: 10000});
    await tap('promo');
    try {
      const tab = await opened;
      await tab.waitForLoadState();
      const address = tab.url();
      const cutOff = await tab.evaluate(() => window.opener === null);
      if (!address.startsWith(`${url}crosspromo/store/apps/details?id=`) || !cutOff)
        fail(`desktop: the icon opened ${address}${cutOff ? '' : ' with a way back to the game'}`);
      else console.log('  the cross-promotion icon opened its store page in a new tab');
      await tab.close();
    } catch {
      fail('desktop: the cross-promotion icon opened no tab');
    }
    await tap('play');
    await page.waitForTimeout(1000);
    await tap('level1');
  }
  let frame = {median: NaN, p95: NaN};
  if (await waitForScene(page, 2, 'desktop: level 1')) {
    // A steady stretch of the level, after its start.
    await page.waitForTimeout(3000);
    await page.screenshot({path: path.join(shots, 'level-1.png')});
    const times = (await page.evaluate(() => Module.heelwellFrameTimes.slice(-180))).sort((a, b) => a - b);
    frame = {median: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)]};
    // Hidden and shown again at once, with no focus event and no frame in between, as a phone's
    // browser does when its player comes back: the level is paused and its clock holds.
    await page.evaluate(() => {
      const show = (hidden) => {
        Object.defineProperty(document, 'hidden', {configurable: true, get: () => hidden});
        Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (hidden ? 'hidden' : 'visible')});
        document.dispatchEvent(new Event('visibilitychange'));
      };
      show(true);
      show(false);
    });
    await page.waitForTimeout(500);
    const first = await state(page);
    await page.waitForTimeout(1000);
    const later = await state(page);
    if (!first.paused || later.clock !== first.clock) fail(`desktop: hidden, the level ${JSON.stringify(first)} went on to ${JSON.stringify(later)}`);
    else console.log(`  hidden and shown: the level paused, its clock held at ${first.clock.toFixed(1)} s`);
  }
  await page.waitForTimeout(500);
  const bytes = bodies.reduce((sum, body) => sum + body.length, 0);
  const compressed = bodies.reduce((sum, body) => sum + zlib.gzipSync(body, {level: 9}).length, 0);
  await context.close();
  return {firstFrame, frame, bytes, compressed};
}

async function phonePage() {
  console.log('phone-sized page (390x844), touch:');
  const context = await browser.newContext({viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true});
  const page = await openPage(context, 'phone');
  await page.goto(url + noAds);
  await started(page, 'phone');
  const tap = async (place) => {
    const p = viewPoint(390, 844, ...places[place]);
    await page.touchscreen.tap(p.x, p.y);
  };
  await tap('splash');
  if (await waitForScene(page, 1, 'phone: the splash tap')) {
    await page.waitForTimeout(1500);
    await tap('play');
    await page.waitForTimeout(1000);
    await tap('level1');
    if (await waitForScene(page, 2, 'phone: the level 1 button')) {
      const s = await state(page);
      if (s.level !== 0) fail(`phone: level ${s.level + 1} started instead of level 1`);
      await page.waitForTimeout(1500);
      await page.screenshot({path: path.join(shots, 'phone-level-1.png')});
      console.log('  touch taps led from the splash into level 1');
    }
  }
  await context.close();
}

async function autoplayAndReload() {
  console.log('autoplay in the page (540x960), real pointer events:');
  const context = await browser.newContext({viewport: {width: 540, height: 960}});
  const page = await openPage(context, 'autoplay');
  const start = Date.now();
  const done = page.waitForEvent('console', {predicate: (m) => /^autoplay: \d+\/\d+ levels completed/.test(m.text()), timeout: 20 * 60000});
  await page.goto(`${url}?autoplay`);
  // Between its levels the page shows how far the run is.
  const shown = new Set();
  let over = false;
  done.then(() => { over = true; }, () => { over = true; });
  while (!over) {
    shown.add(await statusText(page));
    await page.waitForTimeout(200);
  }
  const steps = [...shown].filter((t) => /^Autoplay: \d+ of 10 levels$/.test(t));
  if (steps.length < 3) fail(`autoplay: the page showed ${JSON.stringify([...shown])} while it played`);
  else console.log(`  the page showed the run's progress (${steps.length} steps, '${steps[0]}' to '${steps[steps.length - 1]}')`);
  const summary = (await done).text();
  console.log(`  the autoplay took ${((Date.now() - start) / 1000).toFixed(1)} s of wall time`);
  if (!/^autoplay: 10\/10 levels completed/.test(summary)) fail(`autoplay: ${summary}`);
  const played = await state(page);
  await stored(page, 'the autoplay');
  // The autoplay's own progress, opened afresh, then reloaded.
  await page.goto(`${url}?profile=autoplay`);
  await started(page, 'the autoplay\'s profile');
  const opened = await state(page);
  await page.reload();
  await started(page, 'the reload');
  const reloaded = await state(page);
  const same = (a, b) => a.coins === b.coins && a.unlocked === b.unlocked;
  if (played.coins > 0 && played.unlocked > 0 && same(played, opened) && same(played, reloaded)) {
    console.log(`  progress kept after reload (${played.coins} coins, levels up to ${played.unlocked + 1} open)`);
  } else {
    fail(`progress: after the autoplay ${JSON.stringify(played)}, opened ${JSON.stringify(opened)}, reloaded ${JSON.stringify(reloaded)}`);
  }
  await context.close();
}

// Two tabs of one browser share the progress; only one plays. Tab A earns coins by playing level 1
// itself while tab B, opened after A, waits on its notice and is tapped; A's progress survives a
// reload of A, and "Play here" in B hands the game over with A's coins. Run with Web Locks and
// with BroadcastChannel alone, as a browser without Web Locks has.
const withoutLocks = () => Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined});
const withoutEither = () => {
  Object.defineProperty(Navigator.prototype, 'locks', {get: () => undefined});
  delete window.BroadcastChannel;
};
const notice = (page) => page.evaluate(() => {
  const n = document.getElementById('tabs');
  return n && !n.hidden ? n.querySelector('p').textContent : '';
});
const frames = (page) => page.evaluate(() => (Module.heelwellFrameTimes ? Module.heelwellFrameTimes.length : 0));
// The files the page's storage holds for the data folder.
const storedFiles = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const open = indexedDB.open('/data');
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) return resolve([]);
    const keys = db.transaction('FILE_DATA').objectStore('FILE_DATA').getAllKeys();
    keys.onsuccess = () => resolve(keys.result);
  };
}));

async function twoTabs(name, init) {
  console.log(`two tabs, ${name}:`);
  const context = await browser.newContext({viewport: {width: 540, height: 960}});
  if (init) await context.addInitScript(init);
  const a = await openPage(context, `${name} A`);
  const b = await openPage(context, `${name} B`);
  const earned = a.waitForEvent('console', {predicate: (m) => /^autoplay: \d+\/\d+ levels completed/.test(m.text()), timeout: 5 * 60000});
  earned.catch(() => {});  // a run stopped early closes the page: no stray rejection then
  await a.goto(`${url}?autoplay&level=0`);
  // A tab asks for the game once its runtime is up; on a busy machine B's could be up first, so
  // B opens once A plays.
  await until(a, () => !!(window.Module && Module.heelwellFrameTimes && Module.heelwellFrameTimes.length), `${name}: A playing`);
  await b.goto(`${url}?profile=autoplay`);
  await until(b, () => !!document.getElementById('tabs') && !document.getElementById('tabs').hidden, `${name}: B's notice`);
  const waiting = await notice(b);
  if (waiting !== 'Heelwell is open in another tab') fail(`${name}: tab B says '${waiting}'`);
  await earned;
  await stored(a, `${name}: A's progress`);
  const played = await state(a);
  // B is tapped away from its button: it neither starts nor writes.
  await b.mouse.click(30, 30);
  await b.waitForTimeout(1000);
  if (await frames(b)) fail(`${name}: tab B started without being asked to`);
  await a.goto(`${url}?profile=autoplay`);
  await started(a, `${name}: A's reload`);
  const reloaded = await state(a);
  if (!(played.coins > 0) || reloaded.coins !== played.coins || reloaded.unlocked !== played.unlocked)
    fail(`${name}: A played ${JSON.stringify(played)}, reloaded ${JSON.stringify(reloaded)}`);
  else console.log(`  A's ${played.coins} coins kept over its reload while B waited`);
  await b.getByRole('button', {name: 'Play here'}).click();
  await started(b, `${name}: B after "Play here"`);
  const took = await state(b);
  const handed = await notice(a);
  const aFrames = await frames(a);
  await a.waitForTimeout(500);
  if (took.coins !== played.coins || took.unlocked !== played.unlocked)
    fail(`${name}: B started with ${JSON.stringify(took)} after A's ${JSON.stringify(played)}`);
  else console.log(`  "Play here" in B started it with A's ${took.coins} coins`);
  if (handed !== 'Heelwell is playing in another tab now.' || (await frames(a)) !== aFrames)
    fail(`${name}: A after handing over says '${handed}' and ${(await frames(a)) === aFrames ? 'stopped' : 'runs on'}`);
  else console.log('  A stopped and says it handed over');
  await context.close();
}

// A tab whose progress another writer changed in the page's storage writes nothing more.
async function staleTab() {
  console.log('a tab whose stored progress changed behind it:');
  const context = await browser.newContext({viewport: {width: 540, height: 960}});
  const page = await openPage(context, 'stale');
  await page.goto(url + noAds);
  await started(page, 'stale');
  await stored(page, 'stale');
  // Another writer stores a file; then the game changes one of its own.
  await page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open('/data');
    open.onsuccess = () => {
      const put = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA')
          .put({timestamp: new Date(), mode: 33206, contents: new Uint8Array([1])}, '/data/other');
      put.onsuccess = () => resolve();
    };
  }));
  await page.evaluate(() => FS.writeFile('/data/mine', 'x'));
  await page.waitForTimeout(1000);
  const files = await storedFiles(page);
  const said = await notice(page);
  if (files.includes('/data/mine') || !/another tab/.test(said))
    fail(`stale: the tab wrote ${files.includes('/data/mine') ? 'over the newer store' : 'nothing'} and says '${said}'`);
  else console.log('  it wrote nothing and said so');
  await context.close();
}

// Neither Web Locks nor BroadcastChannel: the page says so and plays without saving.
async function unsavedTab() {
  console.log('a browser with neither Web Locks nor BroadcastChannel:');
  const context = await browser.newContext({viewport: {width: 540, height: 960}});
  await context.addInitScript(withoutEither);
  const page = await openPage(context, 'unsaved');
  await page.goto(url + noAds);
  await started(page, 'unsaved');
  const said = await notice(page);
  await page.getByRole('button', {name: 'Play'}).click();
  await page.mouse.click(...Object.values(viewPoint(540, 960, ...places.splash)));
  await waitForScene(page, 1, 'unsaved: the splash tap');
  await page.waitForTimeout(1000);
  const local = await page.evaluate(() => FS.readdir('/data').filter((n) => n !== '.' && n !== '..'));
  const files = await storedFiles(page);
  if (!/not saved/.test(said) || files.length || !local.length)
    fail(`unsaved: said '${said}'; stored ${JSON.stringify(files)} of ${JSON.stringify(local)}`);
  else console.log(`  it said '${said}' and stored none of ${local.length} files`);
  await context.close();
}

// A phone's rule for sound: a page's audio context starts suspended and may resume only within a
// few seconds after a user activation, which on a phone is the end of a tap (touchend, a touch's
// pointerup), a click or a key, never a touch's start. (The desktop browser here would count a
// touch's start too, and runs every context without a gesture.)
const phoneAudioRule = () => {
  let activated = -Infinity;
  const activation = (event) => {
    if (!event.isTrusted) return;
    const touchEnd = event.type === 'touchend' || (event.type === 'pointerup' && event.pointerType !== 'mouse');
    const mouse = event.type === 'mousedown' || (event.type === 'pointerdown' && event.pointerType === 'mouse');
    if (touchEnd || mouse || event.type === 'click' || (event.type === 'keydown' && event.key !== 'Escape'))
      activated = performance.now();
  };
  for (const type of ['touchend', 'pointerup', 'pointerdown', 'mousedown', 'click', 'keydown'])
    window.addEventListener(type, activation, true);
  const Original = window.AudioContext;
  const resume = Original.prototype.resume;
  Original.prototype.resume = function () {
    return performance.now() - activated < 5000 ? resume.call(this) : Promise.resolve();
  };
  window.AudioContext = function (...args) {
    const context = new Original(...args);
    context.suspend();
    return context;
  };
  window.AudioContext.prototype = Original.prototype;
};

// The widths of the ramps between dark and light along pixel rows of `clip` (CSS pixels) in a
// screenshot, in the screen's pixels: a sharp edge is one or two pixels wide, a picture scaled up
// by 3 three or more. Returns the median over every strong edge.
async function edgeWidth(page, clip) {
  const png = (await page.screenshot({clip})).toString('base64');
  return page.evaluate(async (data) => {
    const bitmap = await createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const {data: px, width, height} = g.getImageData(0, 0, bitmap.width, bitmap.height);
    const widths = [];
    for (let y = 0; y < height; ++y) {
      const lum = (x) => { const i = (y * width + x) * 4; return 0.3 * px[i] + 0.59 * px[i + 1] + 0.11 * px[i + 2]; };
      for (let x = 0; x + 8 < width; ++x) {
        const a = lum(x), b = lum(x + 8);
        if (Math.abs(b - a) < 150) continue;
        // The pixels strictly between 20 % and 80 % of the way from a to b.
        let ramp = 0;
        for (let k = 1; k < 8; ++k) {
          const f = (lum(x + k) - a) / (b - a);
          if (f > 0.2 && f < 0.8) ++ramp;
        }
        widths.push(ramp);
        x += 8;
      }
    }
    widths.sort((p, q) => p - q);
    return {median: widths.length ? widths[Math.floor(widths.length / 2)] : NaN, edges: widths.length};
  }, png);
}

// A phone: sound at the first tap under the phone's rule, a canvas of the screen's pixels, text
// edges as sharp as the screen shows.
async function phoneRules() {
  console.log('a phone (390x844, pixel ratio 3, touch, a phone\'s rule for sound):');
  const context = await browser.newContext({viewport: {width: 390, height: 844}, deviceScaleFactor: 3, hasTouch: true, isMobile: true});
  await context.addInitScript(phoneAudioRule);
  const page = await openPage(context, 'phone rules');
  await page.goto(url + noAds);
  await started(page, 'phone rules');
  const sound = () => page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));
  const before = await sound();
  const p = viewPoint(390, 844, ...places.splash);
  await page.touchscreen.tap(p.x, p.y);
  await page.waitForTimeout(300);
  const after = await sound();
  if (after !== 'running') fail(`phone rules: the sound is '${after}' after the first tap ('${before}' before)`);
  else console.log(`  sound '${before}' before the first tap, '${after}' after it`);
  if (await waitForScene(page, 1, 'phone rules: the first tap')) console.log('  the first tap also left the splash');
  await page.waitForTimeout(1500);
  const size = await page.evaluate(() => ({w: Module.canvas.width, h: Module.canvas.height,
                                          cssW: Module.canvas.clientWidth, cssH: Module.canvas.clientHeight}));
  if (size.w < 2 * size.cssW || size.h < 2 * size.cssH) fail(`phone rules: the canvas holds ${size.w}x${size.h} pixels for ${size.cssW}x${size.cssH}`);
  else console.log(`  the canvas holds ${size.w}x${size.h} pixels for its ${size.cssW}x${size.cssH} CSS pixels`);
  // Turned to landscape (as a rotation or a zoom resizes the page): the backing follows.
  await page.setViewportSize({width: 844, height: 390});
  await page.waitForTimeout(500);
  const turned = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  await page.setViewportSize({width: 390, height: 844});
  await page.waitForTimeout(500);
  if (turned[0] !== 844 * 3 || turned[1] !== 390 * 3) fail(`phone rules: turned to 844x390, the canvas holds ${turned.join('x')}`);
  else console.log(`  turned to landscape, it holds ${turned.join('x')}`);
  // The menu's title and buttons: their text and outlines.
  const edges = await edgeWidth(page, {x: 0, y: 0, width: 390, height: 844});
  if (!(edges.median <= 1)) fail(`phone rules: edges ${edges.median} pixels wide (of ${edges.edges})`);
  else console.log(`  drawn edges are ${edges.median} screen pixel wide (median of ${edges.edges})`);
  await page.screenshot({path: path.join(shots, 'phone-menu-3x.png')});
  await context.close();
}

// No dead ends: "More games" opens a page that loads; Exit ends at a screen with "Play again".
async function noDeadEnds() {
  console.log('links and exit in the page (540x960):');
  const context = await browser.newContext({viewport: {width: 540, height: 960}});
  const page = await openPage(context, 'exit');
  await page.goto(url + noAds);
  await started(page, 'exit');
  const tap = (place) => page.mouse.click(...Object.values(viewPoint(540, 960, ...places[place])));
  await tap('splash');
  if (!(await waitForScene(page, 1, 'exit: the splash tap'))) return context.close();
  await page.waitForTimeout(1500);
  const opened = context.waitForEvent('page', {timeout: 10000});
  await tap('moreGames');
  try {
    const tab = await opened;
    await tab.waitForLoadState();
    const shown = await tab.evaluate(() => document.getElementById('to') && document.getElementById('to').textContent);
    if (!tab.url().startsWith(`${url}away.html?to=`) || !/^https:\/\//.test(shown || ''))
      fail(`exit: "More games" opened ${tab.url()} showing '${shown}'`);
    else console.log(`  "More games" opened the page's own note about ${shown}`);
    await tab.close();
  } catch {
    fail('exit: "More games" opened no tab');
  }
  await page.keyboard.press('Escape');
  await page.waitForTimeout(800);
  await tap('exitYes');
  try {
    await page.getByRole('button', {name: 'Play again'}).click({timeout: 15000});
    await page.waitForLoadState();
    await started(page, 'exit: "Play again"');
    console.log('  Exit ended at "Play again", which started the game again');
  } catch (error) {
    fail(`exit: no way back after Exit (${error.message.split('\n')[0]})`);
  }
  await context.close();
}

// Asks `check` in the page again and again (from here: the page may block or navigate meanwhile)
// until it answers true.
async function until(page, check, what, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    try {
      if (await page.evaluate(check)) return true;
    } catch {
      // the page was navigating
    }
    await page.waitForTimeout(200);
  }
  fail(`${what}: not within ${seconds} s`);
  return false;
}
const workerReady = () => navigator.serviceWorker.getRegistration().then((r) => !!(r && r.active && r.active.state === 'activated'));

// Plays into level 1 by touch on a 390x844 page; true when its clock runs.
async function intoLevel1(page, what) {
  const tap = (place) => page.touchscreen.tap(...Object.values(viewPoint(390, 844, ...places[place])));
  await tap('splash');
  if (!(await waitForScene(page, 1, `${what}: the splash tap`))) return false;
  await page.waitForTimeout(1500);
  await tap('play');
  await page.waitForTimeout(1000);
  await tap('level1');
  if (!(await waitForScene(page, 2, `${what}: level 1`))) return false;
  await page.waitForTimeout(1500);
  const first = await state(page);
  await page.waitForTimeout(1000);
  return (await state(page)).clock < first.clock;
}

// The page as an installed app: after one visit online, a reload without the network plays level
// 1; a second build served to the same browser replaces the first whole.
async function offlineAndUpdate() {
  console.log('offline, and a new build (390x844, touch):');
  const context = await browser.newContext({viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true});
  const page = await openPage(context, 'offline');
  await page.goto(url + noAds);
  await started(page, 'offline: the first visit');
  if (!(await until(page, workerReady, 'offline: the service worker keeping the build'))) return context.close();
  // What a phone installs: the manifest the page names, and its icons.
  const app = await page.evaluate(async () => {
    const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    const icons = await Promise.all(manifest.icons.map(async (i) => `${i.sizes}:${(await fetch(i.src)).status}`));
    return {name: manifest.name, display: manifest.display, orientation: manifest.orientation, icons};
  });
  if (app.name !== 'Heelwell' || app.display !== 'standalone' || app.orientation !== 'portrait' ||
      !app.icons.includes('192x192:200') || !app.icons.includes('512x512:200'))
    fail(`offline: the app's manifest reads ${JSON.stringify(app)}`);
  else console.log(`  the manifest names ${app.name}, ${app.display}, ${app.orientation}, icons ${app.icons.join(' ')}`);
  await context.setOffline(true);
  const start = Date.now();
  await page.reload();
  await started(page, 'offline: the reload');
  console.log(`  offline, the reload drew its first frame after ${Date.now() - start} ms`);
  if (await intoLevel1(page, 'offline')) console.log('  and played level 1');
  else fail('offline: level 1 did not run');
  await context.setOffline(false);

  // The second build: the same files but one, whose change makes a new version.
  const second = path.join(shots, 'second-build');
  fs.rmSync(second, {recursive: true, force: true});
  fs.cpSync(path.join(root, 'build/web'), second, {recursive: true});
  fs.appendFileSync(path.join(second, 'tabs.js'), '\nwindow.heelwellSecondBuild = true;\n');
  execFileSync('cmake', [`-DWEB=${path.join(root, 'app/web')}`, `-DOUT=${second}`, '-P', path.join(root, 'app/web/stamp-page.cmake')]);
  await prepareAll(second);
  const first = site.folder;
  site.folder = second;
  try {
    // The page may reload itself for a newer build before its own load ends: each reload here
    // waits only until the navigation begins, and what follows asks the page until it answers.
    await page.reload({waitUntil: 'commit'});  // still the first build, from its cache; the worker finds the second
    await until(page, () => window.heelwellSecondBuild ||
                navigator.serviceWorker.getRegistration().then((r) => !!r.waiting), 'update: the second build fetched whole');
    // Taken over before the game starts, with one more reload (unless that came already). The
    // browser may hold it back while the first build's worker is busy: the first build then
    // starts, and the second takes over at a later start.
    let starts = 0;
    const running = () => !!(window.Module && Module.heelwellFrameTimes);
    // As a player would: the first build's page has loaded and plays before it is reloaded (a
    // page left in the middle of its loading can leave the old worker busy for minutes).
    if (!(await page.evaluate(() => window.heelwellSecondBuild).catch(() => false)))
      await until(page, running, 'update: the first build running before the reload');
    while (starts < 3 && !(await page.evaluate(() => window.heelwellSecondBuild).catch(() => false))) {
      await page.reload({waitUntil: 'commit'});
      ++starts;
      if (!(await until(page, running, `update: a build running after reload ${starts}`))) break;
    }
    if (starts > 1) console.log(`  the second build took over at start ${starts}`);
    if (await until(page, () => window.heelwellSecondBuild === true && !!Module.heelwellFrameTimes, 'update: the second build running')) {
      // The first build's cache goes when the second takes over, or at the latest once it plays.
      const cachesNow = () => page.evaluate(() => caches.keys()).catch(() => ['unreadable', 'now']);
      for (let i = 0; i < 50 && (await cachesNow()).length > 1; ++i) await page.waitForTimeout(200);
      const caches_ = await page.evaluate(() => caches.keys());
      const version = fs.readFileSync(path.join(second, 'service-worker.js'), 'utf8').match(/const version = '(\w+)'/)[1];
      if (caches_.length !== 1 || caches_[0] !== `heelwell-${version}`) fail(`update: the caches are ${JSON.stringify(caches_)}`);
      else console.log(`  the second build replaced the first; one cache left (${caches_[0]})`);
    } else {
      // What the page showed instead, so that a failure says where the update stopped.
      const shown = await page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        const tabs = document.getElementById('tabs');
        return {secondBuild: !!window.heelwellSecondBuild, running: !!(window.Module && Module.heelwellFrameTimes),
                controlled: !!navigator.serviceWorker.controller, waiting: !!(r && r.waiting),
                active: r && r.active ? r.active.state : null, caches: await caches.keys(),
                status: document.getElementById('status-text').textContent,
                tabs: tabs && !tabs.hidden ? tabs.textContent : null};
      }).catch((error) => `unreadable (${error.message})`);
      console.log(`  the page showed: ${JSON.stringify(shown)}`);
    }
  } finally {
    site.folder = first;
  }
  await context.close();
}

// A slow phone: the network and the CPU throttled by the browser. Measures the first frame of a
// first visit and of a repeat one, and the bytes each fetched from the server.
async function slowVisits(profile) {
  const context = await browser.newContext({viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true});
  const page = await openPage(context, profile.name);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: profile.latencyMs,
    downloadThroughput: profile.mbits * 1e6 / 8, uploadThroughput: 750e3 / 8});
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: profile.cpu});
  const visit = async () => {
    const before = site.sent;
    await page.goto(url + noAds, {waitUntil: 'commit'});
    // The one progress bar, as it fills.
    const seen = new Set();
    while (!(await page.evaluate(() => !!(window.Module && Module.heelwellFrameTimes)).catch(() => false))) {
      seen.add(await statusText(page));
      await page.waitForTimeout(250);
    }
    await started(page, profile.name, 120);
    profile.progress = [...seen].filter((t) => /%$/.test(t));
    const firstFrame = await page.evaluate(() => performance.getEntriesByName('heelwell-first-frame')[0].startTime);
    await until(page, workerReady, `${profile.name}: the service worker`);
    await page.waitForTimeout(500);
    return {firstFrame, bytes: site.sent - before};
  };
  const cold = await visit();
  const shown = profile.progress;
  const warm = await visit();
  if (shown.length < 3) fail(`${profile.name}: the progress showed only ${JSON.stringify(shown)}`);
  else console.log(`  ${profile.name}: the progress bar went ${shown[0]} ... ${shown[shown.length - 1]} (${shown.length} steps seen)`);
  await context.close();
  const s = (ms) => (ms / 1000).toFixed(1) + ' s';
  const kb = (b) => (b / 1024).toFixed(0) + ' KB';
  console.log(`  ${profile.name}: first frame ${s(cold.firstFrame)} on a first visit (${kb(cold.bytes)} from the server), ` +
              `${s(warm.firstFrame)} on a repeat visit (${warm.bytes} bytes)`);
  return {cold, warm};
}

async function slow() {
  console.log('slow networks and CPUs (time to the first frame, bytes on the wire):');
  const slowest = await slowVisits({name: '1.6 Mbit/s, 4x slower CPU', mbits: 1.6, latencyMs: 150, cpu: 4});
  await slowVisits({name: '9 Mbit/s, 4x slower CPU', mbits: 9, latencyMs: 60, cpu: 4});
  // Times depend on how busy the machine is: they are reported only. A repeat visit that fetches
  // more than a few pages' worth means the cache does not serve it.
  if (slowest.warm.bytes > 100 * 1024) fail(`slow: a repeat visit fetched ${slowest.warm.bytes} bytes`);
}

// The groups of checks; `node tools/web-lib/web-test.mjs tabs` runs one of them.
async function tabs() {
  await twoTabs('Web Locks');
  await twoTabs('BroadcastChannel only', withoutLocks);
  await staleTab();
  await unsavedTab();
}

async function pages() {
  const measured = await desktopPage();
  await phonePage();
  await autoplayAndReload();
  const within = (value, goal) => (value <= goal ? 'within' : 'OVER');
  console.log('goals:');
  const mb = measured.bytes / MB, cmb = measured.compressed / MB;
  console.log(`  downloaded ${mb.toFixed(2)} MB (goal ${goals.downloadMB} MB: ${within(mb, goals.downloadMB)}), ` +
              `${cmb.toFixed(2)} MB compressed (goal ${goals.compressedMB} MB: ${within(cmb, goals.compressedMB)})`);
  console.log(`  first frame ${measured.firstFrame.toFixed(0)} ms after navigation (goal ${goals.firstFrameMs} ms: ` +
              `${within(measured.firstFrame, goals.firstFrameMs)})`);
  console.log(`  gameplay frame at 540x960: median ${measured.frame.median.toFixed(2)} ms, 95th percentile ` +
              `${measured.frame.p95.toFixed(2)} ms of main-thread time (goal ${goals.frameMs} ms: ${within(measured.frame.median, goals.frameMs)})`);
  // Sizes do not depend on how busy the machine is; times do, so they are reported only.
  if (mb > goals.downloadMB || cmb > goals.compressedMB) fail('the page downloads more than its goal');
}

const groups = {pages, tabs, phone: async () => {
  await phoneRules();
  await noDeadEnds();
}, offline: offlineAndUpdate, slow};
try {
  const only = process.argv[2];
  if (only && !groups[only]) throw new Error(`no group of checks '${only}' (${Object.keys(groups).join(', ')})`);
  for (const [name, group] of Object.entries(groups)) {
    if (!only || only === name) await group();
  }
} catch (error) {
  fail(`the test stopped: ${error.message}`);
} finally {
  await browser.close();
  server.close();
}
if (failures.length) {
  console.log(`web test: ${failures.length} failure(s)`);
  process.exit(1);
}
console.log(`web test: all passed; screenshots in ${shots}`);
