import ts from "typescript";
import { describe, expect, it } from "vitest";
import { resolveImport, sources } from "./sourceGraph";

// Modules whose work at load touches only what they export, or that load as
// entries of their own: the build keeps that work wherever a name is used.
const WORK_FOR_OWN_EXPORTS = [
  "app/roots/MainApp.tsx",
  "app/roots/PersonaRoot.tsx",
  "features/memory-graph/layout/memory-global-layout.worker.ts",
  "features/room-chat/model/chatMarkdown.ts",
  "ui/markdown/markdownHtml.ts",
];

const SIDE_EFFECTS = import.meta.glob<string[]>("/package.json", { eager: true, import: "sideEffects" })[
  "/package.json"
];
const KEPT = new Set(
  SIDE_EFFECTS.filter((entry) => entry.startsWith("./src/")).map((entry) => entry.slice("./src/".length)),
);

/**
 * The modules whose loading does something: one with a statement at its top
 * level, and one another module imports only to load it.
 */
function modulesWorkingAtLoad(): string[] {
  const working = new Set<string>();
  for (const [path, text] of Object.entries(sources)) {
    const file = path.replace(/^\/src\//, "");
    if (/\.test\.tsx?$|^test\//.test(file)) continue;
    for (const statement of ts.createSourceFile(file, text, ts.ScriptTarget.Latest).statements) {
      if (ts.isExpressionStatement(statement)) working.add(file);
      if (ts.isImportDeclaration(statement) && !statement.importClause) {
        const target = resolveImport(file, (statement.moduleSpecifier as ts.StringLiteral).text);
        if (target && !target.endsWith(".css")) working.add(target);
      }
    }
  }
  return [...working];
}

// It parses every source file: beside other test files on a loaded machine
// that takes longer than the default time a test gets.
const PARSE_ALL_MS = 60_000;

describe("modules that work when they load", () => {
  it(
    "are kept by the build: listed in package.json's sideEffects",
    () => {
      const dropped = modulesWorkingAtLoad().filter((file) => !KEPT.has(file) && !WORK_FOR_OWN_EXPORTS.includes(file));
      expect(dropped).toEqual([]);
    },
    PARSE_ALL_MS,
  );
});
