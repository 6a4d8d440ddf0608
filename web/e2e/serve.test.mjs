// The loopback server of the built page: its agent host bridge.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, it } from "node:test";
import { createWebServer } from "../scripts/serve.mjs";

function listen(server) {
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}`)),
  );
}

let agentHost;
let agentHostUrl;
const received = [];

before(async () => {
  // Answers like the agent host's HTTP program: a streamed prompt, JSON otherwise.
  agentHost = http.createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      received.push({ url: request.url, authorization: request.headers.authorization, body: JSON.parse(body) });
      if (JSON.parse(body).method === "cut") {
        // an agent host that dies in the middle of its answer
        response.writeHead(200, { "Content-Type": "text/event-stream" });
        response.write('data: {"type":"text"}\n\n', () => setTimeout(() => response.socket.destroy(), 20));
        return;
      }
      if (JSON.parse(body).method === "prompt") {
        response.writeHead(200, { "Content-Type": "text/event-stream" });
        response.write('data: {"type":"text"}\n\n');
        setTimeout(() => response.end('data: {"type":"done"}\n\n'), 20);
        return;
      }
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end(JSON.stringify({ ok: true }));
    });
  });
  agentHostUrl = await listen(agentHost);
});

after(() => agentHost.close());

async function withServer(options, run) {
  const server = createWebServer(options);
  const url = await listen(server);
  try {
    await run(url);
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
}

const post = (url, body, headers = {}) =>
  fetch(url + "/__pi", {
    method: "POST",
    headers: { "Content-Type": "application/json", ...headers },
    body: JSON.stringify(body),
  });

describe("agent host bridge of the web server", () => {
  it("forwards an operation with the per-run secret and streams the answer back", async () => {
    await withServer({ agentHostUrl, agentHostToken: "run-secret" }, async (url) => {
      const answer = await post(url, { method: "gitSnapshot", cwd: "/tmp" });
      assert.deepEqual(await answer.json(), { ok: true });
      assert.deepEqual(received.at(-1), {
        url: "/__pi",
        authorization: "Bearer run-secret",
        body: { method: "gitSnapshot", cwd: "/tmp" },
      });
      const stream = await post(url, { method: "prompt", sessionKey: "s" });
      assert.equal(await stream.text(), 'data: {"type":"text"}\n\ndata: {"type":"done"}\n\n');
    });
  });

  it("cuts the page's answer off when the agent host dies in the middle of it", async () => {
    await withServer({ agentHostUrl }, async (url) => {
      const reader = (await post(url, { method: "cut" })).body.getReader();
      assert.equal(new TextDecoder().decode((await reader.read()).value), 'data: {"type":"text"}\n\n');
      await assert.rejects(reader.read(), "the page hears that the answer ended unfinished");
    });
  });

  it("refuses other sites, form posts and other hosts", async () => {
    await withServer({ agentHostUrl }, async (url) => {
      const count = received.length;
      assert.equal((await post(url, { method: "abort" }, { Origin: "https://elsewhere.example" })).status, 403);
      assert.equal((await post(url, { method: "abort" }, { "Content-Type": "text/plain" })).status, 403);
      const rebound = await new Promise((resolve) => {
        const request = http.request(
          url + "/__pi",
          { method: "POST", headers: { Host: "attacker.example", "Content-Type": "application/json" } },
          resolve,
        );
        request.end("{}");
      });
      assert.equal(rebound.statusCode, 403);
      assert.equal(received.length, count);
    });
  });

  it("answers as an unavailable agent host when none is configured or it is down", async () => {
    await withServer({}, async (url) => {
      const answer = await post(url, { method: "gitSnapshot" });
      assert.equal(answer.status, 503);
      assert.equal(await answer.text(), "");
    });
    await withServer({ agentHostUrl: "http://127.0.0.1:9" }, async (url) => {
      assert.equal((await post(url, { method: "gitSnapshot" })).status, 503);
    });
  });
});

describe("pages of the web server", () => {
  it("answers client-side routes with the page, but not missing assets or paths outside it", async () => {
    await withServer({}, async (url) => {
      const route = await fetch(url + "/projects/p-1/plan");
      assert.equal(route.status, 200);
      assert.match(await route.text(), /<div id="root"><\/div>/);
      assert.equal((await fetch(url + "/assets/missing-chunk.js")).status, 404);
      const escaped = await new Promise((resolve) => http.get(url + "/%2e%2e/%2e%2e/package.json", resolve));
      assert.equal(escaped.statusCode, 404);
      const worker = await fetch(url + "/sw.js");
      assert.equal(worker.headers.get("cache-control"), "no-cache");
    });
  });
});
