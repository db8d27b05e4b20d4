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

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('heelwell-') && n !== cacheName)
                                        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The page says when it is safe to change builds: before its game starts.
self.addEventListener('message', (event) => {
  if (event.data === 'heelwell-take-over') self.skipWaiting();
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
