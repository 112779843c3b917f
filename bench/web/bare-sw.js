// The bare page's worker: the page served from its cache by the same static
// route as the programs' workers take, so that the two loads are alike.
'use strict';

const CACHE = 'bare';

self.addEventListener('install', (event) => {
  const routed = event.addRoutes?.({ condition: { requestMethod: 'GET' }, source: { cacheName: CACHE } });
  event.waitUntil(Promise.all([caches.open(CACHE).then((cache) => cache.add('bare.html?cached=1')), routed])
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  event.respondWith(caches.match(event.request, { cacheName: CACHE }).then((cached) => cached || fetch(event.request)));
});
