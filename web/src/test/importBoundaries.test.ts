import { describe, expect, it } from "vitest";
import { files, IMPORT_SPECIFIER, resolveImport, sources } from "./sourceGraph";

// The layers of the web UI and what each may import:
//   platform/  the shell bridge, backend client, store and translator: only itself
//   ui/        kit and layout pieces: itself and platform/
//   features/  each area: its own files, platform/, ui/, and other areas only through their index.ts
//   app/       entry, roots and routing: everything, features through their index.ts
//   test/      test support: like app/; any test may import it
type Area = { layer: "app" | "platform" | "ui" | "features" | "test" | "other"; feature?: string };

function areaOf(path: string): Area {
  const [top, feature] = path.split("/");
  if (top === "features") return { layer: "features", feature };
  if (top === "app" || top === "platform" || top === "ui" || top === "test") return { layer: top };
  return { layer: "other" };
}

const ALLOWED_LAYERS: Record<Area["layer"], Area["layer"][]> = {
  platform: ["platform"],
  ui: ["ui", "platform"],
  features: ["features", "ui", "platform"],
  app: ["app", "features", "ui", "platform"],
  test: ["test", "features", "ui", "platform", "app"],
  other: [],
};

/** Why importing `target` from `importer` crosses a boundary, or null when it may. */
export function boundaryViolation(importer: string, target: string): string | null {
  const from = areaOf(importer);
  const to = areaOf(target);
  // Tests and their shell doubles use the test support wherever they live.
  if (to.layer === "test" && /\.test\.tsx?$|Double\.ts$/.test(importer)) return null;
  if (!ALLOWED_LAYERS[from.layer].includes(to.layer)) return `${from.layer}/ may not import ${to.layer}/`;
  if (to.layer !== "features" || to.feature === from.feature) return null;
  const index = `features/${to.feature}/index.ts`;
  return target === index ? null : `another feature is imported only through features/${to.feature}/index.ts`;
}

function violations(): string[] {
  const found: string[] = [];
  for (const [path, text] of Object.entries(sources)) {
    const importer = path.replace(/^\/src\//, "");
    for (const match of text.matchAll(IMPORT_SPECIFIER)) {
      const target = resolveImport(importer, match[1]);
      if (target === null) continue;
      const reason = boundaryViolation(importer, target);
      if (reason) found.push(`${importer} → ${match[1]}: ${reason}`);
    }
  }
  return found;
}

describe("import boundaries", () => {
  it.each([
    ["features/auth/components/LoginForm.tsx", "features/auth/model/schemas.ts", true],
    ["features/workspace/components/UsersPage.tsx", "features/auth/index.ts", true],
    ["features/workspace/components/UsersPage.tsx", "features/auth/components/AuthProvider.tsx", false],
    ["features/workspace/components/UsersPage.tsx", "app/routing/AppRoutes.tsx", false],
    ["app/roots/MainApp.tsx", "features/toasts/model/constants.ts", false],
    ["platform/shell/bridge.ts", "features/agents/index.ts", false],
    ["platform/shell/bridge.ts", "ui/kit/Button.tsx", false],
    ["ui/kit/Dialog.tsx", "platform/i18n/locale.tsx", true],
    ["ui/layout/BootScreen.tsx", "features/theme/index.ts", false],
  ])("%s → %s allowed: %s", (importer, target, allowed) => {
    expect(boundaryViolation(importer, target) === null).toBe(allowed);
  });

  it("resolves relative paths that climb out of a feature", () => {
    expect(resolveImport("features/auth/components/X.tsx", "../../agents/model/agentEvents", new Set())).toBe(
      "features/agents/model/agentEvents",
    );
  });

  it("hold across the source tree", () => {
    expect(files.size).toBeGreaterThan(50);
    expect(violations()).toEqual([]);
  });
});
