import { describe, expect, it } from "vitest";
import { extractPrototypeAssets, resolvePrototypeImages, restorePrototypeAssets } from "./assets";
import { PROTOTYPE_CSP, PROTOTYPE_MAX_BYTES } from "./limits";
import { probedPrototype } from "./runtimeCheck";
import { sanitizePrototypeHtml } from "./sanitize";
import { encodeCanvas, scaledSize } from "./shrink";

const PNG = "data:image/png;base64,iVBORw0KGgo=";
const page = (body: string, head = "") => `<!doctype html><html><head>${head}</head><body>${body}</body></html>`;
const INVALID =
  "Il prototipo deve essere un HTML autonomo entro 5 MB, con script e stili inclusi e immagini incorporate.";

describe("prototype documents", () => {
  it.each([
    ["an external script", page('<script src="https://cdn.test/app.js"></script><main>x</main>')],
    ["a module script", page('<script type="module">1</script><main>x</main>')],
    ["an iframe", page("<iframe></iframe>")],
    ["an embed", page('<embed src="x.swf">')],
    ["a base", page("<main>x</main>", '<base href="https://evil.test/">')],
    ["a linked resource", page("<main>x</main>", '<link rel="author" href="https://cdn.test/about">')],
    ["an image linked by URL", page('<img src="https://img.test/a.png">')],
    ["an SVG data image", page('<img src="data:image/svg+xml;base64,PHN2Zz4=">')],
    ["an image with a srcset", page(`<img src="${PNG}" srcset="https://img.test/a.png 2x">`)],
    ["no doctype", "<html><body><main>x</main></body></html>"],
    ["an empty body", page("")],
    ["more than 5 MiB", page(`<main>${"x".repeat(PROTOTYPE_MAX_BYTES)}</main>`)],
  ])("refuses %s", (_case, html) => {
    expect(() => sanitizePrototypeHtml(html)).toThrow(INVALID);
  });

  it("forces the policy first in the head and drops the document's own", () => {
    const html = sanitizePrototypeHtml(
      page(
        `<main><img src="${PNG}"><script>document.title = "ok"</script></main>`,
        '<meta http-equiv="Content-Security-Policy" content="default-src *"><meta http-equiv="refresh" content="0;url=https://evil.test">',
      ),
    );
    expect(html.startsWith("<!doctype html>\n<html>")).toBe(true);
    const doc = new DOMParser().parseFromString(html, "text/html");
    const metas = [...doc.querySelectorAll("meta[http-equiv]")];
    expect(metas.map((meta) => meta.getAttribute("content"))).toEqual([PROTOTYPE_CSP]);
    expect(doc.head.firstElementChild).toBe(metas[0]);
    expect(doc.querySelector("script")?.textContent).toBe('document.title = "ok"');
  });

  it("puts the load probe right after the policy, with its token", () => {
    const doc = new DOMParser().parseFromString(probedPrototype(page("<main>x</main>"), "tok-1"), "text/html");
    const [policy, probe] = [...doc.head.children];
    expect(policy.getAttribute("http-equiv")).toBe("Content-Security-Policy");
    expect(probe.tagName).toBe("SCRIPT");
    expect(probe.textContent).toContain('"tok-1"');
    expect(probe.textContent).toContain("plinthwick-prototype-check");
  });

  it("gives identical embedded images one asset index and restores them", () => {
    const other = "data:image/jpeg;base64,/9j/4AAQ";
    const html = `<img src="${PNG}"><img src="${other}"><div style="background:url(${PNG})"></div>`;
    const extracted = extractPrototypeAssets(html, [other]);
    expect(extracted.assets).toEqual([other, PNG]);
    expect(extracted.html).toBe(
      '<img src="prototype-asset:1"><img src="prototype-asset:0"><div style="background:url(prototype-asset:1)"></div>',
    );
    expect(restorePrototypeAssets(extracted.html, extracted.assets)).toBe(html);
  });

  it("fills generated images and refuses a missing one", () => {
    const images = [{ mimeType: "image/png", data: "AAA" }];
    expect(resolvePrototypeImages('<img src="prototype-image:0">', images)).toBe(
      '<img src="data:image/png;base64,AAA">',
    );
    expect(() => resolvePrototypeImages('<img src="prototype-image:1">', images)).toThrow(
      "Il prototipo fa riferimento a un’immagine non generata.",
    );
  });

  it("scales images down to 1 280 pixels on the longer side, never up", () => {
    expect(scaledSize(4000, 2000)).toEqual({ width: 1280, height: 640 });
    expect(scaledSize(800, 600)).toEqual({ width: 800, height: 600 });
    expect(scaledSize(10_000, 1)).toEqual({ width: 1280, height: 1 });
  });

  it("encodes as WebP and falls back to JPEG where the engine hands back PNG", () => {
    const canvas = (webp: boolean) => ({
      toDataURL: (type?: string) =>
        type === "image/webp" && webp
          ? "data:image/webp;base64,UklG"
          : type === "image/jpeg"
            ? "data:image/jpeg;base64,/9j/"
            : "data:image/png;base64,iVBO",
    });
    expect(encodeCanvas(canvas(true))).toBe("data:image/webp;base64,UklG");
    expect(encodeCanvas(canvas(false))).toBe("data:image/jpeg;base64,/9j/");
  });
});
