import { describe, expect, it } from "vitest";
import { markdownToSafeHtml } from "./markdownHtml";

function rendered(text: string): HTMLElement {
  const root = document.createElement("div");
  root.innerHTML = markdownToSafeHtml(text);
  return root;
}

/** What in the markup could run code: script-like elements, handlers, script addresses. */
function dangers(root: HTMLElement): string[] {
  const found: string[] = [];
  for (const element of root.querySelectorAll("*")) {
    const tag = element.tagName.toLowerCase();
    if (["script", "iframe", "object", "embed", "style", "svg", "form"].includes(tag)) found.push(tag);
    for (const name of element.getAttributeNames()) {
      const value = element.getAttribute(name) ?? "";
      if (name.startsWith("on") || name === "style") found.push(`${tag}@${name}`);
      if (/^\s*(javascript|vbscript|data:text)/i.test(value)) found.push(`${tag}@${name}=${value}`);
    }
  }
  return found;
}

describe("markdownToSafeHtml", () => {
  it("renders the Markdown a description uses", () => {
    const root = rendered("# Piano\n\n- **uno**\n- `<b>due</b>`\n\n[sito](https://example.com) e https://a.example");
    expect(root.querySelector("h1")?.textContent).toBe("Piano");
    expect([...root.querySelectorAll("li")].map((item) => item.innerHTML)).toEqual([
      "<strong>uno</strong>",
      "<code>&lt;b&gt;due&lt;/b&gt;</code>",
    ]);
    const links = [...root.querySelectorAll("a")];
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["https://example.com", "https://a.example"]);
    expect(links.every((link) => link.rel === "noopener noreferrer" && link.target === "_blank")).toBe(true);
  });

  it.each([
    ["a script element", "prima <script>window.hacked = 1</script> dopo"],
    ["a script block", "<script>\nwindow.hacked = 1\n</script>"],
    ["an event handler", 'foto <img src="x.png" onerror="window.hacked = 1">'],
    ["a script address in a Markdown link", "[clic](javascript:window.hacked=1)"],
    ["a script address in capitals", "[clic](JaVaScRiPt:window.hacked=1)"],
    ["a script address in an HTML link", '<a href="javascript:window.hacked=1">clic</a>'],
    ["a script image", "![x](javascript:window.hacked=1)"],
    ["an svg with an onload", '<svg onload="window.hacked = 1"><circle r="1"/></svg>'],
    ["an iframe", '<iframe src="https://example.com"></iframe>'],
    ["a style that covers the page", '<style>body{display:none}</style><p style="position:fixed">x</p>'],
  ])("drops %s", (_label, text) => {
    expect(dangers(rendered(text))).toEqual([]);
  });

  it("keeps the text around the HTML it drops", () => {
    expect(rendered("prima <b>forte</b> dopo").textContent?.trim()).toBe("prima forte dopo");
  });
});
