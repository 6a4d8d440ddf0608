// Offline copy of the page for the browser deployment: network first, the
// cache only when the network fails.
// v2: the assets are no longer copied here; activating drops the copies v1 made.
const CACHE_NAME = "plinthwick-offline-v2";
const PRECACHED = ["/", "/index.html", "/favicon.svg"];
const NAVIGATION_FALLBACKS = ["/", "/index.html"];
// The build's files under /assets/ are named by their content and served as
// immutable: the browser's own cache keeps them, offline too. They go
// straight to it, past this worker: a page load asks for a few hundred of
// them, and each one handed through the worker (and copied into its cache)
// reached the page up to 150 ms later on a busy machine.
const ASSETS_PREFIX = "/assets/";

self.addEventListener("install", (event) => {
  // Where the browser can route requests itself, the assets never wake the worker.
  if ("addRoutes" in event)
    event.waitUntil(
      event
        .addRoutes({ condition: { urlPattern: { pathname: ASSETS_PREFIX + "*" } }, source: "network" })
        .catch(() => undefined),
    );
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
  return url.pathname !== "/sw.js" && !url.pathname.startsWith("/__pi") && !url.pathname.startsWith(ASSETS_PREFIX);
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
