import { describe, expect, it } from "vitest";
import { allTextSources } from "@/platform/i18n/allTextSources";
import { withNamespaceTexts, type Dictionary } from "@/platform/i18n/dictionaries";
import { lookupText } from "@/platform/i18n/translator";
import { CREATIVE_TABLE_ERROR_KEYS, creativeTableErrorText } from "./creativeTableErrorText";

describe("creative-table refusals", () => {
  it.each(["it", "en", "de", "fr", "es"] as const)("have a text for every key in %s", (language) => {
    const dictionary = allTextSources()
      .filter((source) => source.language === language)
      .reduce((merged, source) => withNamespaceTexts(merged, source.texts), {} as Dictionary);
    const missing = [...new Set(Object.values(CREATIVE_TABLE_ERROR_KEYS)), "creativeTable.operationFailed"].filter(
      (key) => !lookupText(dictionary, key),
    );
    expect(missing).toEqual([]);
  });

  it("show the backend's Italian sentence as it is worded, and an unknown one as a failed operation", () => {
    expect(creativeTableErrorText("Il post-it è cambiato. Ricaricalo prima di modificarlo.")).toBe(
      "Il post-it è cambiato. Ricaricalo prima di modificarlo.",
    );
    expect(creativeTableErrorText("Qualcosa di nuovo")).toBe("Operazione non riuscita sul Tavolo creativo.");
  });
});

describe("shared namespaces", () => {
  it("keep the texts of every module at every depth", () => {
    const merged = withNamespaceTexts(withNamespaceTexts({}, { creativeTable: { text: { a: "A" } } }), {
      creativeTable: { text: { b: "B" }, c: "C" },
    });
    expect(merged).toEqual({ creativeTable: { text: { a: "A", b: "B" }, c: "C" } });
  });
});
