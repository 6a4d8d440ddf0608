#!/usr/bin/env node
// Serves the built web UI (web/dist) on loopback, with the agent host bridge
// "/__pi" forwarded to the agent host's HTTP program when one is configured.
//   PLINTHWICK_WEB_DIST        another built web UI folder to serve (benchmarks of an older build)
//   PLINTHWICK_WEB_PORT        port to listen on (default: any free port)
//   PLINTHWICK_AGENT_HOST_URL  base address of the agent host's HTTP program
//   PLINTHWICK_AGENT_HOST_TOKEN  per-run secret sent to it as a bearer token
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

const DIST = process.env.PLINTHWICK_WEB_DIST
  ? path.resolve(process.env.PLINTHWICK_WEB_DIST)
  : path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "dist");
const BRIDGE_PATH = "/__pi";
const HOST = "127.0.0.1";

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".webp": "image/webp",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".txt": "text/plain; charset=utf-8",
  ".wasm": "application/wasm",
};

function send(response, status, body = "", headers = {}) {
  response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", ...headers });
  response.end(body);
}

async function fileAt(urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes("\0")) return null;
  const candidate = path.resolve(DIST, "." + decoded);
  if (candidate !== DIST && !candidate.startsWith(DIST + path.sep)) return null;
  try {
    const info = await stat(candidate);
    if (info.isFile()) return candidate;
    if (info.isDirectory()) {
      const index = path.join(candidate, "index.html");
      if ((await stat(index)).isFile()) return index;
    }
  } catch {
    return null;
  }
  return null;
}

function cacheControl(file) {
  const relative = path.relative(DIST, file);
  return relative.startsWith("assets" + path.sep) ? "public, max-age=31536000, immutable" : "no-cache";
}

async function serveStatic(request, response, pathname) {
  if (request.method !== "GET" && request.method !== "HEAD") return send(response, 405, "Method not allowed");
  let file = await fileAt(pathname);
  // Client-side routes get the page itself; a missing asset stays missing.
  if (!file && !pathname.startsWith("/assets/") && !path.extname(pathname)) file = await fileAt("/index.html");
  if (!file) return send(response, 404, "Not found");
  const headers = {
    "Content-Type": CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream",
    "Cache-Control": cacheControl(file),
    "X-Content-Type-Options": "nosniff",
  };
  if (path.basename(file) === "sw.js") headers["Service-Worker-Allowed"] = "/";
  response.writeHead(200, headers);
  if (request.method === "HEAD") return response.end();
  createReadStream(file).pipe(response);
}

// The bridge drives agents and git on this computer: only this page may use
// it. The Host check stops DNS rebinding, the Origin check other sites, and
// requiring a JSON body forces a CORS preflight that no other site passes.
function bridgeRequestAllowed(request, ownOrigin) {
  if (request.method !== "POST") return false;
  if (request.headers.host !== new URL(ownOrigin).host) return false;
  const origin = request.headers.origin;
  if (origin !== undefined && origin !== ownOrigin) return false;
  const type = (request.headers["content-type"] ?? "").split(";")[0].trim().toLowerCase();
  return type === "application/json";
}

function forwardToAgentHost(request, response, agentHostUrl, token) {
  const target = new URL(BRIDGE_PATH, agentHostUrl);
  const headers = { "Content-Type": "application/json", Accept: request.headers.accept ?? "*/*" };
  if (request.headers["content-length"]) headers["Content-Length"] = request.headers["content-length"];
  if (token) headers.Authorization = `Bearer ${token}`;
  const upstream = http.request(target, { method: "POST", headers }, (answer) => {
    const passed = { "Cache-Control": "no-cache" };
    for (const name of ["content-type", "content-length", "transfer-encoding"]) {
      if (answer.headers[name]) passed[name] = answer.headers[name];
    }
    response.writeHead(answer.statusCode ?? 502, passed);
    answer.pipe(response);
    // An agent host that dies in the middle of an answer leaves it cut off:
    // the page's answer is cut off too, so that it does not wait for ever.
    answer.on("close", () => {
      if (!answer.complete) response.destroy();
    });
  });
  upstream.on("error", () => {
    // An agent host that does not answer is an unavailable one: the page
    // shows its own translated text for an empty error answer.
    if (!response.headersSent) send(response, 503);
    else response.destroy();
  });
  response.on("close", () => upstream.destroy());
  request.pipe(upstream);
}

export function createWebServer({ agentHostUrl, agentHostToken } = {}) {
  let ownOrigin = "";
  const server = http.createServer((request, response) => {
    const { pathname } = new URL(request.url ?? "/", "http://localhost");
    if (pathname === BRIDGE_PATH || pathname.startsWith(BRIDGE_PATH + "/")) {
      if (!bridgeRequestAllowed(request, ownOrigin)) return send(response, 403, "Forbidden");
      if (!agentHostUrl) {
        request.resume();
        return send(response, 503);
      }
      return forwardToAgentHost(request, response, agentHostUrl, agentHostToken);
    }
    serveStatic(request, response, pathname).catch(() => send(response, 500, "Internal error"));
  });
  server.on("listening", () => {
    ownOrigin = `http://${HOST}:${server.address().port}`;
  });
  return server;
}

function main() {
  const port = Number(process.env.PLINTHWICK_WEB_PORT ?? 0);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`PLINTHWICK_WEB_PORT is not a port: ${process.env.PLINTHWICK_WEB_PORT}`);
    process.exit(2);
  }
  const server = createWebServer({
    agentHostUrl: process.env.PLINTHWICK_AGENT_HOST_URL || undefined,
    agentHostToken: process.env.PLINTHWICK_AGENT_HOST_TOKEN || undefined,
  });
  server.on("error", (failure) => {
    console.error(`web server: ${failure.message}`);
    process.exit(1);
  });
  server.listen(port, HOST, () => {
    console.log(`PLINTHWICK_WEB_URL=http://${HOST}:${server.address().port}`);
  });
  const stop = () => server.close(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
