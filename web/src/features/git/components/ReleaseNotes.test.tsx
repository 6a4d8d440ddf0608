import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fakeTables, stepArgs, type Answer, type RecordedQuery } from "@/test/fakeBackend";

let answerTable: (query: RecordedQuery) => Answer;
const tables = fakeTables((query) => answerTable(query));
vi.mock("@/platform/backend/client", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/platform/backend/client")>()),
  backendClient: { from: (table: string) => tables.from(table) },
}));

const { ReleaseNotes } = await import("./ReleaseNotes");

/** The rendered notes as bare markup: tags and text, without attributes. */
function shape(notes: string): string {
  const { container, unmount } = render(<ReleaseNotes notes={notes} />);
  const root = container.cloneNode(true) as HTMLElement;
  for (const element of root.querySelectorAll("*")) {
    for (const name of element.getAttributeNames()) element.removeAttribute(name);
  }
  const markup = (root.firstElementChild as HTMLElement).innerHTML;
  unmount();
  return markup;
}

beforeEach(() => {
  answerTable = () => ({ data: [], error: null });
});

describe("release notes markdown", () => {
  it.each([
    ["## Versione\n### Added\n#### Dettagli", "<h2>Versione</h2><h3>Novità</h3><h4>Dettagli</h4>"],
    [
      "### Fixed\n### Changed\n### Breaking changes\n### Altro",
      "<h3>Correzioni</h3><h3>Altre modifiche</h3><h3>Modifiche incompatibili</h3><h3>Altro</h3>",
    ],
    ["# Titolo\n##### Profondo", "<p>Titolo</p><p>Profondo</p>"],
    [
      "- **forte** e *enfasi* e `codice`",
      "<ul><li><strong>forte</strong> e <em>enfasi</em> e <code>codice</code></li></ul>",
    ],
    ["1. uno\n2. due\n   continua", "<ol><li>uno</li><li>due continua</li></ol>"],
    ["- a\n  - b\n- c", "<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"],
    ["> citato **qui**\n> ancora", "<blockquote><p>citato <strong>qui</strong> ancora</p></blockquote>"],
    ["riga  \nsotto\nstessa", "<p>riga<br>sotto stessa</p>"],
    ["```\n<b>x</b>\n  *no*\n```", "<pre>&lt;b&gt;x&lt;/b&gt;\n  *no*</pre>"],
    ["un [link](https://example.com) e ![img](x.png)", "<p>un link e img</p>"],
    ["\\*non enfasi\\* e snake_case_name", "<p>*non enfasi* e snake_case_name</p>"],
    ["**aperto senza chiusura", "<p>**aperto senza chiusura</p>"],
  ])("%j", (notes, expected) => {
    expect(shape(notes)).toBe(expected);
  });

  it.each([
    ["<script>alert(1)</script>", "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"],
    ["<img src=x onerror=alert(1)>", "<p>&lt;img src=x onerror=alert(1)&gt;</p>"],
    ["- [clic](javascript:alert(1))", "<ul><li>clic</li></ul>"],
    ["## <iframe src=//evil>", "<h2>&lt;iframe src=//evil&gt;</h2>"],
    ["`<style>*{}</style>`", "<p><code>&lt;style&gt;*{}&lt;/style&gt;</code></p>"],
  ])("shows hostile markup as text: %j", (notes, expected) => {
    expect(shape(notes)).toBe(expected);
  });

  it("drops the changelog markers and says when nothing is left", () => {
    render(<ReleaseNotes notes={"<!-- plinthwick:changelog:start -->\n\n<!-- plinthwick:changelog:end -->"} />);
    expect(screen.getByText("Nessuna nota disponibile per questa release.")).toBeTruthy();
  });
});

describe("release notes task links", () => {
  const login = { id: "t4", name: "Login", project_id: "p1", task_number: 4, git_head_commit: "abcdef1234567890" };
  const found = { id: "t12", name: "Export", project_id: "p1", task_number: 12, git_head_commit: null };

  it("makes the known tasks buttons inside list items, reading the ones not given", async () => {
    answerTable = () => ({ data: [found], error: null });
    const onOpenTask = vi.fn();
    const notes = [
      "### Added",
      "- login #4 e export #12",
      "- `#4` nel codice e [#4](x) nel link",
      "- sconosciuta #77",
      "",
      "#4 in un paragrafo",
    ].join("\n");
    render(<ReleaseNotes notes={notes} tasks={[login]} projectId="p1" onOpenTask={onOpenTask} />);
    fireEvent.click(await screen.findByRole("button", { name: "#12" }));
    expect(onOpenTask).toHaveBeenCalledWith(found);
    expect(screen.getAllByRole("button").map((button) => button.textContent)).toEqual(["#4", "#12"]);
    const query = tables.queries.at(-1) as RecordedQuery;
    expect(query.table).toBe("tasks");
    expect(stepArgs(query, "eq")).toEqual(["project_id", "p1"]);
    expect(stepArgs(query, "in")).toEqual(["task_number", [12, 77]]);
    expect(screen.getByText(/sconosciuta #77/)).toBeTruthy();
  });

  it("follows a head commit word with the tasks it belongs to, only in items naming no task", () => {
    const other = { ...login, id: "t5", task_number: 5, git_head_commit: "abcdef12ffff" };
    render(
      <ReleaseNotes
        notes={"- abcdef12 Corretto il login\n- #4 abcdef12\n- ABCDEF12 e abcdef123"}
        tasks={[login, other]}
        projectId="p1"
        onOpenTask={() => undefined}
      />,
    );
    const items = screen.getAllByRole("listitem").map((item) => item.textContent);
    expect(items).toEqual(["abcdef12 · #4 · #5 Corretto il login", "#4 abcdef12", "ABCDEF12 e abcdef123"]);
    expect(screen.getAllByRole("button")).toHaveLength(3);
  });

  it("shows a failed task lookup and keeps the notes", async () => {
    answerTable = () => ({ data: null, error: { message: "permesso negato" } });
    render(<ReleaseNotes notes="- vedi #9" tasks={[]} projectId="p1" onOpenTask={() => undefined} />);
    expect((await screen.findByRole("alert")).textContent).toContain("permesso negato");
    expect(screen.getByText("vedi #9")).toBeTruthy();
  });
});
