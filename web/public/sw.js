// Offline copy of the page for the browser deployment: network first, the
// cache only when the network fails.
const CACHE_NAME = "plinthwick-offline-v1";
const PRECACHED = ["/", "/index.html", "/favicon.svg"];
const NAVIGATION_FALLBACKS = ["/", "/index.html"];

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE_NAME);
      await Promise.all(PRECACHED.map((path) => cache.add(path).catch(() => undefined)));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      const names = await caches.keys();
      await Promise.all(names.filter((name) => name !== CACHE_NAME).map((name) => caches.delete(name)));
      await self.clients.claim();
    })(),
  );
});

function handledHere(request) {
  if (request.method !== "GET") return false;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return false;
  return url.pathname !== "/sw.js" && !url.pathname.startsWith("/__pi");
}

async function networkFirst(event, navigation) {
  const { request } = event;
  try {
    const response = await fetch(request);
    // The copy is stored beside the answer, never before it: the page reads
    // a script while the cache writes it, instead of after the whole of it.
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE_NAME).then((cache) => cache.put(navigation ? "/" : request, copy)));
    }
    return response;
  } catch {
    const cache = await caches.open(CACHE_NAME);
    const cached = await cache.match(request);
    if (cached) return cached;
    for (const fallback of navigation ? NAVIGATION_FALLBACKS : []) {
      const answer = await cache.match(fallback);
      if (answer) return answer;
    }
    throw new Error("offline");
  }
}

self.addEventListener("fetch", (event) => {
  if (!handledHere(event.request)) return;
  event.respondWith(networkFirst(event, event.request.mode === "navigate"));
});
