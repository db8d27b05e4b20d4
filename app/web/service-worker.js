// The page offline: this worker keeps one build of the game in a cache of its own, named by the
// build's version (stamped in when the page is built, a hash of its files), and serves the page
// from it, so a reload without the network plays. A new build is a new worker: it fetches every
// file of its build into a new cache while the old build goes on serving the open page; it takes
// over only when the page asks, as the page starts (index.html), and then drops the old caches,
// so a page is always served one build whole, never old and new files mixed. The player's
// progress is not here: it stays in IndexedDB.
'use strict';
const version = '@HEELWELL_BUILD@';
const cacheName = 'heelwell-' + version;
// Every file of the build (the page, the game, its icons, the demo catalogue), stamped in.
const buildFiles = [@HEELWELL_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) =>
    // Checked with the server (a file the page has just fetched is answered "not modified"):
    // never an older copy from the browser's own cache.
    cache.addAll(buildFiles.map((file) => new Request(file, {cache: 'no-cache'})))));
});

// The caches of other builds: dropped when this build takes over, and again when a page of this
// build starts its game, for an older build's cache that outlived the take-over (seen when the
// browser held this build back while the old one was busy and let it take over at a later
// start). Never while a newer build is on its way in or has taken over: its cache is not this
// worker's to drop.
async function dropOtherBuilds() {
  const others = (await caches.keys()).filter((n) => n.startsWith('heelwell-') && n !== cacheName);
  const registration = self.registration;
  if (registration.installing || registration.waiting) return;
  if (self.serviceWorker && registration.active !== self.serviceWorker) return;
  await Promise.all(others.map((n) => caches.delete(n)));
}

self.addEventListener('activate', (event) => {
  event.waitUntil(dropOtherBuilds().then(() => self.clients.claim()));
});

// The page says when it is safe to change builds (before its game starts), and when it started.
self.addEventListener('message', (event) => {
  if (event.data === 'heelwell-take-over') self.skipWaiting();
  if (event.data === 'heelwell-started') event.waitUntil(dropOtherBuilds());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The file's name within the page's folder: '' is the page itself.
  const file = new URL(request.url).pathname.slice(new URL(self.registration.scope).pathname.length);
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    // A file of the build, whatever the options of its address (the page's ?autoplay, ?level=3).
    if (file === '' || buildFiles.includes(file)) {
      const build = await cache.match(file || 'index.html', {ignoreSearch: true});
      if (build) return build;
    }
    // Anything else: the network first, a kept copy offline.
    try {
      const answer = await fetch(request);
      if (answer.ok) cache.put(request, answer.clone());
      return answer;
    } catch (error) {
      const kept = await cache.match(request);
      if (kept) return kept;
      throw error;
    }
  })());
});
