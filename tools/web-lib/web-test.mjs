// The browser build, played in Debian's Chromium (tools/web-test): the page loads and draws; a
// phone-sized page is tapped from the splash into level 1; the autoplay plays every level in the
// page through real pointer events; its progress reads back after a reload; the page's download
// size, first frame and gameplay frame time are measured against their goals. Any failure or
// page error makes the exit code 1. Screenshots go to build/web-test/.
import {chromium} from 'playwright';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {serve} from './serve.mjs';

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
const places = {splash: [0.5, 0.5], play: [0.5, 0.51], level1: [0.2685, 0.2896], promo: [0.842, 0.226]};

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  // The sandbox needs a user other than root; Playwright then passes --no-sandbox itself.
  chromiumSandbox: process.getuid() !== 0,
});
const {server, url} = await serve(path.join(root, 'build/web'));

// A page of the game: its console is echoed (the game's own lines), errors fail the run.
async function openPage(context, name) {
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (message) => {
    const text = message.text();
    if (/GL Driver Message|ScriptProcessorNode|AudioContext was not allowed/.test(text)) return;
    page.lines.push(text);
    if (/^(level \d|autoplay:)/.test(text)) console.log(`  [${name}] ${text}`);
    if (message.type() === 'error') fail(`${name}: console error: ${text}`);
  });
  page.on('pageerror', (error) => fail(`${name}: page error: ${error.message}`));
  page.on('crash', () => fail(`${name}: the page crashed`));
  return page;
}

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
  const summary = (await done).text();
  console.log(`  the autoplay took ${((Date.now() - start) / 1000).toFixed(1)} s of wall time`);
  if (!/^autoplay: 10\/10 levels completed/.test(summary)) fail(`autoplay: ${summary}`);
  const played = await state(page);
  await page.waitForFunction(() => Module.heelwellStored && Module.heelwellStored(), null, {polling: 100, timeout: 15000});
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

try {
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
