import { beforeEach, describe, expect, it, vi } from "vitest";
import { allTextSources } from "./allTextSources";
import type { Dictionary } from "./dictionaries";
import { lookupText } from "./translator";

// A page's own copy of the dictionaries, as its first script leaves them.
async function freshDictionaries() {
  vi.resetModules();
  return import("./dictionaries");
}

describe("language loading", () => {
  beforeEach(() => vi.resetModules());

  it("starts with the first view's Italian texts and only the agents' texts of the other languages", async () => {
    const { DICTIONARIES, isLanguageLoaded } = await freshDictionaries();
    expect(lookupText(DICTIONARIES.it, "common.save")).toBe("Salva");
    expect(lookupText(DICTIONARIES.it, "auth.envCheck")).toBeTruthy();
    expect(lookupText(DICTIONARIES.it, "kanban.columnMissing")).toBeTruthy();
    // A workspace page's texts come with the workspace.
    expect(lookupText(DICTIONARIES.it, "queue.stop")).toBeUndefined();
    for (const language of ["it", "en", "de", "fr", "es"] as const) expect(isLanguageLoaded(language)).toBe(false);
    for (const language of ["en", "de", "fr", "es"] as const) {
      expect(lookupText(DICTIONARIES[language], "common.save")).toBeUndefined();
      expect(lookupText(DICTIONARIES[language], "workspace.tokensPrefix")).toBeTruthy();
    }
  });

  it("loads a page's texts with Italian, their fallback, beside them", async () => {
    const { DICTIONARIES, isLanguageLoaded, loadPageTexts } = await freshDictionaries();
    await expect(loadPageTexts("de")).resolves.toBe(true);
    expect(isLanguageLoaded("it") && isLanguageLoaded("de")).toBe(true);
    expect(lookupText(DICTIONARIES.it, "queue.stop")).toBe("Ferma coda");
    expect(isLanguageLoaded("en")).toBe(false);
  });

  it.each(["it", "en", "de", "fr", "es"] as const)(
    "loads every text module of %s, and only those",
    async (language) => {
      const { DICTIONARIES, isLanguageLoaded, loadLanguage, withNamespaceTexts } = await freshDictionaries();
      const expected = allTextSources()
        .filter((source) => source.language === language)
        .reduce((merged, source) => withNamespaceTexts(merged, source.texts), {} as Dictionary);

      await expect(loadLanguage(language)).resolves.toBe(true);
      expect(isLanguageLoaded(language)).toBe(true);
      expect(DICTIONARIES[language]).toEqual(expected);
      expect(isLanguageLoaded(language === "en" ? "de" : "en")).toBe(false);
    },
  );
});
