import { describe, expect, it, vi } from "vitest";
import { browserLocale, persistLocale, resolveLocale, storedLocale } from "./detection";
import { allTextSources } from "./allTextSources";
import { DICTIONARIES, type Dictionary } from "./dictionaries";
import { SUPPORTED_LOCALES } from "./locales";
import { fillPlaceholders, lookupText, translate, translateFor } from "./translator";

describe("translateFor", () => {
  it("looks a dotted key up in the language, then in Italian, then shows the key", () => {
    expect(translateFor("en", "common.save")).toBe("Save");
    expect(translateFor("pt", "common.save")).toBe("Salva");
    expect(translate("nowhere.to.be.found")).toBe("nowhere.to.be.found");
    expect(translate("common")).toBe("common");
    expect(translate("common.save.deeper")).toBe("common.save.deeper");
  });

  it("falls back to Italian for a text a language lacks", () => {
    const german = DICTIONARIES.de.common as Record<string, unknown>;
    const saved = german.save;
    delete german.save;
    try {
      expect(translateFor("de", "common.save")).toBe("Salva");
    } finally {
      german.save = saved;
    }
  });

  it.each([
    ["no params: placeholders stay visible", undefined, "Unisci in {{parent}}"],
    ["a null value: the placeholder goes", { parent: null }, "Unisci in "],
    ["a number", { parent: 7 }, "Unisci in 7"],
    ["a missing value", {}, "Unisci in "],
  ])("fills placeholders (%s)", (_, params, expected) => {
    expect(translateFor("it", "workspace.mergeInto", params)).toBe(expected);
  });

  it("fills a key shown as itself too, and leaves names that are not placeholders alone", () => {
    expect(translate("missing.{{x}}", { x: 1 })).toBe("missing.1");
    expect(fillPlaceholders("{{a-b}} {{ a }}", { "a-b": 1, a: 2 })).toBe("{{a-b}} {{ a }}");
  });

  it("finds nothing at a group or under a text", () => {
    expect(lookupText(DICTIONARIES.it, "confirm")).toBeUndefined();
    expect(lookupText(DICTIONARIES.it, "confirm.title")).toBe("Sei sicuro?");
  });
});

describe("language detection", () => {
  it.each([
    ["EN_gb", "en"],
    ["de-AT", "de"],
    [" FR ", "fr"],
  ])("resolves the tag %s", (tag, expected) => {
    expect(resolveLocale(tag)).toBe(expected);
  });

  it("falls back from an unsupported tag to the stored choice, then the browser, then Italian", () => {
    window.localStorage.setItem("plinthwick.locale", "FR");
    expect(storedLocale()).toBe("fr");
    expect(resolveLocale("pt-BR")).toBe("fr");

    window.localStorage.setItem("plinthwick.locale", "xx");
    expect(storedLocale()).toBeNull();
    vi.spyOn(navigator, "language", "get").mockReturnValue("es-MX");
    expect(resolveLocale("pt-BR")).toBe("es");
    expect(resolveLocale(42)).toBe("es");

    vi.spyOn(navigator, "language", "get").mockReturnValue("pt-BR");
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["pt-BR", "ja"]);
    expect(browserLocale()).toBe("it");
  });

  it("remembers a choice in the document, a one-year cookie and local storage", () => {
    const cookie = vi.spyOn(document, "cookie", "set");
    persistLocale("de");
    expect(document.documentElement.lang).toBe("de");
    expect(cookie).toHaveBeenCalledWith("plinthwick_locale=de; Path=/; Max-Age=31536000; SameSite=Lax");
    expect(window.localStorage.getItem("plinthwick.locale")).toBe("de");
  });
});

// Every key the code asks for by a literal must exist in Italian and English.
const sources = import.meta.glob(["/src/**/*.ts", "/src/**/*.tsx", "!/src/**/*.test.ts", "!/src/**/*.test.tsx"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

const LITERAL_KEY_CALL = /\b(?:t|translate|translateFor\([^,]+,)\s*\(?\s*["'`]([A-Za-z][\w]*(?:\.[\w]+)+)["'`]/g;

function usedKeys(): Map<string, string> {
  const keys = new Map<string, string>();
  for (const [file, text] of Object.entries(sources)) {
    for (const match of text.matchAll(LITERAL_KEY_CALL)) keys.set(match[1], file);
  }
  return keys;
}

describe("dictionaries", () => {
  const keys = usedKeys();

  it("finds the keys the code uses", () => {
    expect(keys.has("errors.localSaveFailed")).toBe(true);
    expect(keys.has("language.label")).toBe(true);
  });

  it.each(["it", "en"] as const)("hold every key the code uses in %s", (language) => {
    const missing = [...keys].filter(([key]) => lookupText(DICTIONARIES[language], key) === undefined);
    expect(missing.map(([key, file]) => `${key} (${file})`)).toEqual([]);
  });

  it("give every feature text in all five languages", () => {
    const keysOf = (node: Dictionary, path = ""): string[] =>
      Object.entries(node).flatMap(([name, child]) =>
        typeof child === "string" ? [`${path}${name}`] : keysOf(child, `${path}${name}.`),
      );
    const sources = allTextSources().filter(({ path }) => path.includes("/features/"));
    const missing: string[] = [];
    for (const { path, texts } of sources.filter(({ language }) => language === "it")) {
      const folder = path.replace(/\/it\.ts$/, "");
      for (const language of SUPPORTED_LOCALES) {
        const other = sources.find((source) => source.path === `${folder}/${language}.ts`)?.texts;
        for (const key of keysOf(texts)) {
          if (!other || lookupText(other, key) === undefined) missing.push(`${language}: ${key} (${folder})`);
        }
      }
    }
    expect(missing).toEqual([]);
  });

  it("gather the shared texts and every feature's, each text from one module only", () => {
    const owners = new Map<string, string>();
    const twice: string[] = [];
    const walk = (node: string | Dictionary, key: string, path: string) => {
      if (typeof node !== "string") {
        for (const [name, child] of Object.entries(node)) walk(child, key ? `${key}.${name}` : name, path);
        return;
      }
      const owner = owners.get(key);
      if (owner !== undefined && owner !== path) twice.push(`${key}: ${owner} and ${path}`);
      owners.set(key, path);
    };
    const sources = allTextSources();
    for (const { language, texts, path } of sources) walk(texts, language, path.replace(/\/\w+\.ts$/, ""));
    expect(sources.some(({ path }) => path.includes("/features/agents/i18n/"))).toBe(true);
    expect(twice).toEqual([]);
  });

  it("have no empty texts in any language", () => {
    const empty: string[] = [];
    const walk = (node: unknown, path: string) => {
      if (typeof node === "string") {
        if (!node.trim()) empty.push(path);
        return;
      }
      for (const [name, child] of Object.entries(node as object)) walk(child, path ? `${path}.${name}` : name);
    };
    for (const language of SUPPORTED_LOCALES) walk(DICTIONARIES[language], language);
    expect(empty).toEqual([]);
  });
});
