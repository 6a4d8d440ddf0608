import { describe, expect, it } from "vitest";
import { citationHref, renderPersonaMarkdown, visibleCitations, type Citation } from "./answerMarkup";

const citations: Citation[] = [
  { id: "task:t1", title: "Fattura", href: "/projects/p1?task=t1" },
  { id: "task:t2", title: "Logo", href: "/projects/p1?task=t2" },
  { id: "comment:c9", title: "Commento", href: "/projects/p1?task=t1#chat" },
  { id: "activity:a1", title: "Attività", href: "/projects/p1" },
];

function rendered(text: string) {
  const root = document.createElement("div");
  renderPersonaMarkdown(root, text, citations);
  return root;
}

describe("persona markdown", () => {
  it("turns markers whose ids are all known into links, and leaves the others as text", () => {
    const cases: [string, string, string[]][] = [
      ["Vedi [fonte: task:t1].", "Vedi Fattura.", ["/projects/p1?task=t1"]],
      ["Vedi [fonti: task:t1; task:t2]", "Vedi Fattura, Logo", ["/projects/p1?task=t1", "/projects/p1?task=t2"]],
      ["Vedi [task:t1 task:t2]", "Vedi Fattura, Logo", ["/projects/p1?task=t1", "/projects/p1?task=t2"]],
      ["Vedi [FONTE: task:t1, task:zz]", "Vedi [FONTE: task:t1, task:zz]", []],
      ["Due [task:t1][task:t2]", "Due Fattura Logo", ["/projects/p1?task=t1", "/projects/p1?task=t2"]],
    ];
    for (const [text, shown, hrefs] of cases) {
      const root = rendered(text);
      expect(root.textContent?.trim(), text).toBe(shown);
      expect([...root.querySelectorAll("a")].map((link) => link.getAttribute("href"))).toEqual(hrefs);
    }
  });

  it("keeps links to cited sources only, and only the allowed elements", () => {
    const root = rendered(
      "[Sito esterno](https://example.com) e [la fattura](/projects/p1?task=t1)\n\n| a |\n|---|\n| b |\n\n<script>x()</script>\n\n**ok**",
    );
    expect([...root.querySelectorAll("a")].map((link) => link.getAttribute("href"))).toEqual(["/projects/p1?task=t1"]);
    expect(root.textContent).toContain("Sito esterno");
    expect(root.querySelector("a")?.getAttribute("target")).toBeNull();
    expect(root.querySelector("table, script")).toBeNull();
    expect(root.querySelector("strong")?.textContent).toBe("ok");
  });

  it("opens a cited comment through its query and hides activity citations", () => {
    expect(citationHref(citations[2])).toBe("/projects/p1?task=t1&comment=c9#chat");
    expect(visibleCitations(citations).map((citation) => citation.id)).toEqual(["task:t1", "task:t2", "comment:c9"]);
  });
});
