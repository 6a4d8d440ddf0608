import { describe, expect, it, vi } from "vitest";
import { allTextSources } from "@/platform/i18n/allTextSources";
import { withNamespaceTexts, type Dictionary } from "@/platform/i18n/dictionaries";
import { lookupText } from "@/platform/i18n/translator";
import { IMPORT_SPECIFIER, resolveImport, sources } from "./sourceGraph";

// What loads the rest of the texts beside its own code (`loadPageTexts`), and
// the language modules themselves: the walk below stops at them. It follows
// no code loaded later by the files after them either: that code draws only
// inside the workspace, or waits for the texts as well.
const LOADS_ITS_TEXTS = [
  "features/workspace/signedInWorkspace.ts",
  "app/roots/BackgroundHosts.tsx",
  "app/roots/PersonaRoot.tsx",
  "app/roots/DragPreviewRoot.tsx",
  "platform/i18n/languages/",
];
const LOADS_LATER_CODE_WITH_TEXTS = [
  "features/workspace/prepareWorkspacePath.ts",
  "features/workspace/components/EnvironmentGate.tsx",
  // the office's code, fetched ahead by the workspace's start and drawn only inside the workspace
  "features/office/components/OfficeStructureViewLazy.tsx",
  "features/office/floor/floorCode.ts",
  "features/office/floor/sceneModule.ts",
];

// Modules of the first script whose texts only code loaded later shows.
const TEXTS_SHOWN_LATER = [
  // the creative table's refusals: only its procedures, called inside the workspace, answer them
  "platform/backend/creativeTableErrorText.ts",
];

// Imports and re-exports of types alone, which the build erases.
const TYPE_ONLY = /\b(?:import|export)\s+type\s*\{[^}]*\}\s*from\s*["'][^"']+["'];?/g;
const NAMED_IMPORT = /\bimport\s*\{([^}]*)\}\s*from\s*["']([^"']+)["']/g;
const RE_EXPORT = /\bexport\s*(?:type\s*)?\{([^}]*)\}\s*from\s*["']([^"']+)["']/g;
const ONLY_RE_EXPORTS = /^(?:\s|\/\/[^\n]*|\bexport\s*(?:type\s*)?\{[^}]*\}\s*from\s*["'][^"']+["'];?)*$/;

const bindingNames = (list: string) =>
  list.split(",").map(
    (name) =>
      name
        .trim()
        .replace(/^type\s+/, "")
        .split(/\s+as\s+/)
        .at(-1) ?? "",
  );

/**
 * The modules a named import from an index made only of re-exports really runs, as the bundle has it: those
 * that export the names imported; null when the target is not such an index.
 */
function reExportingModules(index: string, names: string[]): string[] | null {
  const text = sources[`/src/${index}`];
  if (!/\/index\.tsx?$/.test(index) || text === undefined || !ONLY_RE_EXPORTS.test(text)) return null;
  return [...text.matchAll(RE_EXPORT)]
    .filter(([, list]) => bindingNames(list).some((name) => names.includes(name)))
    .flatMap(([, , specifier]) => resolveImport(index, specifier) ?? []);
}

/** Every module the main window may run before the rest of the texts is in, from the entry on. */
function firstViewModules(): string[] {
  const seen = new Set<string>();
  const walk = (file: string) => {
    if (seen.has(file) || LOADS_ITS_TEXTS.some((stop) => file.startsWith(stop))) return;
    const text = sources[`/src/${file}`]?.replace(TYPE_ONLY, "");
    if (text === undefined) return;
    seen.add(file);
    const narrowed = new Set<string>();
    for (const [, list, specifier] of text.matchAll(NAMED_IMPORT)) {
      const index = resolveImport(file, specifier);
      const modules = index ? reExportingModules(index, bindingNames(list)) : null;
      if (!modules) continue;
      narrowed.add(specifier);
      modules.forEach(walk);
    }
    for (const match of text.matchAll(IMPORT_SPECIFIER)) {
      const later = match[0].startsWith("import(");
      if (!later && narrowed.has(match[1])) continue;
      const target = resolveImport(file, match[1]);
      if (target && !(later && LOADS_LATER_CODE_WITH_TEXTS.includes(file))) walk(target);
    }
  };
  walk("app/main.tsx");
  return [...seen].filter((file) => !/\.test\.tsx?$/.test(file));
}

function keysUnder(dictionary: Dictionary, prefix: string): string[] {
  return Object.entries(dictionary).flatMap(([name, node]) =>
    typeof node === "string" ? [prefix + name] : keysUnder(node, `${prefix}${name}.`),
  );
}

const ITALIAN = allTextSources()
  .filter((source) => source.language === "it")
  .reduce((merged, source) => withNamespaceTexts(merged, source.texts), {} as Dictionary);
const ALL_KEYS = new Set(keysUnder(ITALIAN, ""));
const QUOTED = /["'`]([\w-]+(?:\.[\w-]+)+)(\.?)(\$\{)?/g;

/** The Italian keys a module names: whole keys in quotes, and every key under a prefix it builds keys on (`ns.${…}`). */
function keysNamedIn(text: string): string[] {
  const named: string[] = [];
  for (const [, dotted, dot, interpolated] of text.matchAll(QUOTED)) {
    if (interpolated && dot) named.push(...[...ALL_KEYS].filter((key) => key.startsWith(`${dotted}.`)));
    else if (ALL_KEYS.has(dotted)) named.push(dotted);
  }
  return named;
}

describe("the first view's texts", () => {
  it("are all in the first script, in Italian", async () => {
    vi.resetModules();
    const { DICTIONARIES } = await import("@/platform/i18n/dictionaries");
    const checked = firstViewModules().filter((file) => !TEXTS_SHOWN_LATER.includes(file));
    const missing = checked.flatMap((file) =>
      keysNamedIn(sources[`/src/${file}`])
        .filter((key) => lookupText(DICTIONARIES.it, key) === undefined)
        .map((key) => `${file}: ${key}`),
    );
    expect(firstViewModules()).toContain("features/auth/components/LoginForm.tsx");
    expect(missing).toEqual([]);
  });
});
