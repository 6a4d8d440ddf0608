// The source tree as text, and where its imports lead: for checks over the whole tree.
export const sources = import.meta.glob(["/src/**/*.ts", "/src/**/*.tsx"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

export const files = new Set(Object.keys(sources).map((path) => path.replace(/^\/src\//, "")));

export const IMPORT_SPECIFIER = /(?:\bfrom|\bimport|\bvi\.mock\(|\bvi\.doMock\(|\bimport\()\s*["']([^"']+)["']/g;

function normalize(path: string): string {
  const parts: string[] = [];
  for (const part of path.split("/")) {
    if (part === "..") parts.pop();
    else if (part !== "." && part !== "") parts.push(part);
  }
  return parts.join("/");
}

/** The file under src/ an import names, or null for a package. */
export function resolveImport(importer: string, specifier: string, known: Set<string> = files): string | null {
  let base: string;
  if (specifier.startsWith("@/")) base = specifier.slice(2);
  else if (specifier.startsWith(".")) base = normalize(`${importer.split("/").slice(0, -1).join("/")}/${specifier}`);
  else return null;
  const candidates = [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`];
  return candidates.find((candidate) => known.has(candidate)) ?? base;
}
